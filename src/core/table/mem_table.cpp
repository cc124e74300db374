/*
 * Implements the column structure, open/close life cycle and cell access of TMemTable.
 * layoutColumns turns m_columns into one record-block layout: a header, one null bit per stored
 * column, then a fixed slot per stored column. Text and blob slots hold an offset and length into
 * the block. Fields read cells through the cell* methods, which pick among the calculated cache
 * (m_calc, filled by OnCalcFields), the edit buffer (m_buffer) while editing or inserting, and the
 * current block or a filter candidate. Structural changes need a closed table and reset both
 * buffers and the locate index.
 */
#include "table/mem_table.h"

#include "app/app_error.h"
#include "app/messages.h"
#include "app/unaligned.h"
#include "app/win1252.h"
#include "table/display_format.h"
#include "table/mem_table_field.h"
#include "table/row_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace memtable;

namespace {

int slotSize(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
        return 2;
    case FieldType::Integer:
        return 4;
    default:
        return 8; // doubles, time stamps, and offset + length of text
    }
}

// Columns whose slot holds offset and length rather than the value itself.
bool isBytesType(FieldType type)
{
    return isTextType(type) || type == FieldType::Blob;
}

} // namespace

TMemTable::TMemTable()
    : m_buffer(std::make_unique<RowBuffer>())
    , m_calc(std::make_unique<RowBuffer>())
{
}

TMemTable::~TMemTable() = default;

// ---- structure -------------------------------------------------------------

void TMemTable::checkClosed() const
{
    // Every stored block follows the current layout, so the columns can change only while no rows
    // exist.
    if (Active()) {
        throw AppError(MessageText("msgTableColumnsWhileOpen"));
    }
}

void TMemTable::checkActive() const
{
    if (!Active()) {
        throw AppError(MessageText("msgTableNotOpen"));
    }
}

// The new field's index is the current FieldCount, keeping m_columns parallel to the fields; only
// String keeps a width in its column entry.
Field& TMemTable::addColumn(const QString& name, FieldType type, int size, int kind)
{
    checkClosed();
    if (type == FieldType::String && size <= 0) {
        throw AppError(MessageText("msgTextFieldNeedsWidth", name));
    }
    Field& field = addField(makeMemTableField(*this, name, type, size, FieldCount(), kind));
    m_columns.push_back({type, type == FieldType::String ? size : 0, kind});
    layoutColumns();
    return field;
}

Field& TMemTable::AddField(const QString& name, FieldType type, int size)
{
    return addColumn(name, type, size, Stored);
}

Field& TMemTable::AddCalculatedField(const QString& name, FieldType type, int size)
{
    return addColumn(name, type, size, Calculated);
}

Field& TMemTable::AddRecIdField(const QString& name)
{
    return addColumn(name, FieldType::Integer, 0, Internal);
}

// The column entry is erased at the field's index so both lists stay aligned, and the layout is
// recomputed for the remaining columns.
void TMemTable::RemoveField(const QString& name)
{
    checkClosed();
    const Field& field = FieldByName(name);
    const int index = field.Index();
    // The sort column is dropped with its field; the stored index would otherwise point at another
    // column.
    if (index == m_sortColumn) {
        m_sortColumn = -1;
        m_sortFieldName.clear();
    }
    removeField(index);
    m_columns.erase(m_columns.begin() + index);
    layoutColumns();
}

void TMemTable::SetFieldSize(const QString& name, int size)
{
    checkClosed();
    const Field& old = FieldByName(name);
    // Only text columns have a width, and it must stay positive.
    if (old.DataType() != FieldType::String || size <= 0) {
        throw AppError(MessageText("msgFieldWidthFixed", name));
    }
    const int index = old.Index();
    setFieldSize(Fields(index), size);
    m_columns[index].size = size;
    layoutColumns();
}

// ClearFields throws while open, so this also needs a closed table; text widths are raised to at
// least 1 because addColumn rejects width 0.
void TMemTable::CopyStructure(const Dataset& source)
{
    ClearFields();
    for (int i = 0; i < source.FieldCount(); ++i) {
        const Field& f = source.Fields(i);
        if (!f.Calculated() && !f.Internal()) {
            addColumn(
                f.FieldName(), f.DataType(), f.DataType() == FieldType::String ? std::max(f.Size(), 1) : 0, Stored);
        }
    }
}

void TMemTable::ClearFields()
{
    checkClosed();
    clearFields();
    m_columns.clear();
    m_sortColumn = -1;
    m_sortFieldName.clear();
    layoutColumns();
}

// Example: stored SmallInt, String and Integer plus one calculated column give one null byte,
// slots at kHeaderSize+1, +3 and +11, m_fixedSize kHeaderSize+15 and one variable column; the
// calculated column gets slot 0 and null bit -1.
void TMemTable::layoutColumns()
{
    int stored = 0;
    for (const Column& c : m_columns) {
        stored += c.kind == Stored ? 1 : 0;
    }
    // Rounded up: 9 stored columns need 2 bytes.
    m_nullBytes = (stored + 7) / 8;
    int offset = kHeaderSize + m_nullBytes;
    m_varColumns = 0;
    for (Column& c : m_columns) {
        if (c.kind != Stored) {
            continue;
        }
        c.slot = offset;
        offset += slotSize(c.type);
        m_varColumns += isBytesType(c.type) ? 1 : 0;
    }
    m_fixedSize = offset;
    // The null bit of a stored column is its rank among the stored columns.
    m_nullBit.assign(m_columns.size(), -1);
    int bit = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].kind == Stored) {
            m_nullBit[i] = bit++;
        }
    }
    // Column indexes may have shifted, so buffers are resized, calculated values recomputed and
    // the locate index rebuilt on demand.
    m_buffer->reset(m_columns.size());
    m_calc->reset(m_columns.size());
    m_calcValid = false;
    dropLocateIndex();
}

QList<Field*> TMemTable::StoredFields() const
{
    QList<Field*> out;
    for (int i = 0; i < FieldCount(); ++i) {
        if (m_columns[static_cast<size_t>(i)].kind == Stored) {
            out.append(&Fields(i));
        }
    }
    return out;
}

// ---- life cycle ------------------------------------------------------------

void TMemTable::Open()
{
    // Opening twice keeps the rows; only a closed table starts empty.
    if (Active()) {
        return;
    }
    notify([](TMemTableListener* l) { l->aboutToReset(); });
    m_state = State::Browse;
    m_rows.clear();
    ++m_changeCount;
    m_viewValid = false;
    dropLocateIndex();
    // Built-in rows are appended with notifications off, so listeners see them only through the
    // final reset.
    const int saved = m_disableCount;
    ++m_disableCount; // the built-in rows arrive as part of the reset
    for (const QVariantList& row : m_builtInRows) {
        AppendRecord(row);
    }
    m_disableCount = saved;
    First();
    notify([](TMemTableListener* l) { l->reset(); });
}

void TMemTable::Close()
{
    if (!Active()) {
        return;
    }
    notify([](TMemTableListener* l) { l->aboutToReset(); });
    // Closing discards every row and leaves the cursor before any record with both Eof and Bof
    // true.
    m_state = State::Inactive;
    m_rows.clear();
    ++m_changeCount;
    m_current = -1;
    m_eof = m_bof = true;
    m_viewValid = false;
    m_calcValid = false;
    dropLocateIndex();
    notify([](TMemTableListener* l) { l->reset(); });
}

void TMemTable::EmptyTable()
{
    // The inner Close and Open stay silent; listeners get one reset pair here, and none at all
    // while the caller has display updates disabled.
    const int saved = m_disableCount;
    ++m_disableCount;
    Close();
    Open();
    m_disableCount = saved;
    notify([](TMemTableListener* l) {
        l->aboutToReset();
        l->reset();
    });
}

void TMemTable::SetBuiltInRows(const QList<QVariantList>& rows)
{
    m_builtInRows = rows;
}

// ---- cells -----------------------------------------------------------------

const char* TMemTable::currentRow() const
{
    // While the filter runs, the candidate row stands in for the current record so fields read it.
    if (m_filterRow != nullptr) {
        return m_filterRow;
    }
    // No row when the view is empty or the cursor is at -1.
    if (m_current < 0 || m_current >= viewSize()) {
        return nullptr;
    }
    // View positions go through rowIndex because a filter shows only some rows.
    return m_rows[rowIndex(m_current)].get();
}

void TMemTable::ensureCalculated() const
{
    // The cache holds the current record's values: a row read past the cursor
    // (a filter's candidate, a grid cell) is always computed anew.
    if ((m_calcValid && m_filterRow == nullptr) || m_inCalc) {
        return;
    }
    // Clearing first means a calculated column the handler does not set reads as null.
    m_calc->reset(m_columns.size());
    // The handler runs only on an open table with a record to compute from: a stored row, or the
    // buffer while editing or inserting.
    if (m_onCalcFields && (m_state != State::Browse || currentRow() != nullptr) && Active()) {
        m_inCalc = true;
        try {
            m_onCalcFields(*const_cast<TMemTable*>(this));
        } catch (...) {
            m_inCalc = false;
            throw;
        }
        m_inCalc = false;
    }
    // Candidates seen by a filter are not cached: the cache belongs to the current record.
    m_calcValid = m_filterRow == nullptr;
}

bool TMemTable::cellIsNull(int column) const
{
    const Column& c = m_columns[static_cast<size_t>(column)];
    if (c.kind == Calculated) {
        ensureCalculated();
        return m_calc->isNull(column);
    }
    const bool editing = m_filterRow == nullptr && (m_state == State::Edit || m_state == State::Insert);
    if (c.kind == Internal) {
        // The record id is null while inserting, because the new record has no stored block yet,
        // and when there is no current row.
        return editing ? m_state == State::Insert : currentRow() == nullptr;
    }
    if (editing) {
        return m_buffer->isNull(column);
    }
    const char* row = currentRow();
    if (row == nullptr) {
        return true;
    }
    const int bit = m_nullBit[static_cast<size_t>(column)];
    // Bit 9, for example, is bit 1 of byte kHeaderSize + 1.
    return (static_cast<uchar>(row[kHeaderSize + bit / 8]) >> (bit % 8)) & 1;
}

qint64 TMemTable::cellInteger(int column) const
{
    const Column& c = m_columns[static_cast<size_t>(column)];
    if (c.kind == Calculated) {
        ensureCalculated();
        return m_calc->integer(column);
    }
    const bool editing = m_filterRow == nullptr && (m_state == State::Edit || m_state == State::Insert);
    if (c.kind == Internal) {
        if (editing) {
            // The id sits 4 bytes into the block header; in Edit it comes from the stored block of
            // the record being edited.
            return m_state == State::Edit ? loadUnaligned<qint32>(m_rows[rowIndex(m_current)].get() + 4) : 0;
        }
        const char* row = currentRow();
        return row == nullptr ? 0 : loadUnaligned<qint32>(row + 4);
    }
    if (editing) {
        return m_buffer->integer(column);
    }
    const char* row = currentRow();
    // The read width follows the slot size; date kinds take the 8-byte default as time stamps.
    switch (c.type) {
    case FieldType::SmallInt:
        return loadUnaligned<qint16>(row + c.slot);
    case FieldType::Integer:
        return loadUnaligned<qint32>(row + c.slot);
    default:
        return loadUnaligned<qint64>(row + c.slot);
    }
}

double TMemTable::cellFloat(int column) const
{
    const Column& c = m_columns[static_cast<size_t>(column)];
    if (c.kind == Calculated) {
        ensureCalculated();
        return m_calc->floating(column);
    }
    if (m_filterRow == nullptr && (m_state == State::Edit || m_state == State::Insert)) {
        return m_buffer->floating(column);
    }
    return loadUnaligned<double>(currentRow() + c.slot);
}

QByteArrayView TMemTable::cellBytes(int column) const
{
    const Column& c = m_columns[static_cast<size_t>(column)];
    if (c.kind == Calculated) {
        ensureCalculated();
        return m_calc->bytes(column);
    }
    if (m_filterRow == nullptr && (m_state == State::Edit || m_state == State::Insert)) {
        return m_buffer->bytes(column);
    }
    const char* row = currentRow();
    // The view points into the block itself, so it stays valid only until that record moves or
    // changes.
    const auto offset = loadUnaligned<quint32>(row + c.slot);
    const auto length = loadUnaligned<quint32>(row + c.slot + 4);
    return QByteArrayView(row + offset, length);
}

RowBuffer& TMemTable::writableBuffer(int column)
{
    // Calculated cells accept writes only from inside OnCalcFields, record ids never, stored cells
    // only in Edit or Insert.
    const Column& c = m_columns[static_cast<size_t>(column)];
    if (c.kind == Calculated) {
        if (!m_inCalc) {
            throw AppError(MessageText("msgCalcFieldOutsideCalc", Fields(column).FieldName()));
        }
        return *m_calc;
    }
    if (c.kind == Internal) {
        throw AppError(MessageText("msgFieldManagedByTable", Fields(column).FieldName()));
    }
    if (m_state != State::Edit && m_state != State::Insert) {
        throw AppError(MessageText("msgTableNotEditing"));
    }
    return *m_buffer;
}

void TMemTable::cellChanged(int column)
{
    // Writing a stored cell marks the calculated values stale so they are recomputed from the
    // edited values; the handler's own writes to calculated cells keep the cache.
    if (m_columns[static_cast<size_t>(column)].kind != Calculated) {
        m_calcValid = false;
    }
}
