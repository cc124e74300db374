#include "table/mem_table.h"

#include "app/app_error.h"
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

void TMemTable::checkClosed(const char* what) const
{
    if (Active()) {
        throw AppError(QStringLiteral("%1 ist nur bei geschlossener Tabelle möglich").arg(QLatin1String(what)));
    }
}

void TMemTable::checkActive() const
{
    if (!Active()) {
        throw AppError(QStringLiteral("Die Tabelle ist nicht geöffnet"));
    }
}

Field& TMemTable::addColumn(const QString& name, FieldType type, int size, int kind)
{
    checkClosed("Das Ändern der Spalten");
    if (type == FieldType::String && size <= 0) {
        throw AppError(QStringLiteral("Das Textfeld '%1' braucht eine Breite").arg(name));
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

void TMemTable::RemoveField(const QString& name)
{
    checkClosed("Das Ändern der Spalten");
    const Field& field = FieldByName(name);
    const int index = field.Index();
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
    checkClosed("Das Ändern der Spalten");
    const Field& old = FieldByName(name);
    if (old.DataType() != FieldType::String || size <= 0) {
        throw AppError(QStringLiteral("Die Breite des Feldes '%1' kann nicht geändert werden").arg(name));
    }
    const int index = old.Index();
    setFieldSize(Fields(index), size);
    m_columns[index].size = size;
    layoutColumns();
}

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
    checkClosed("Das Ändern der Spalten");
    clearFields();
    m_columns.clear();
    m_sortColumn = -1;
    m_sortFieldName.clear();
    layoutColumns();
}

void TMemTable::layoutColumns()
{
    int stored = 0;
    for (const Column& c : m_columns) {
        stored += c.kind == Stored ? 1 : 0;
    }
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
    if (Active()) {
        return;
    }
    notify([](TMemTableListener* l) { l->aboutToReset(); });
    m_state = State::Browse;
    m_rows.clear();
    m_viewValid = false;
    dropLocateIndex();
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
    m_state = State::Inactive;
    m_rows.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_viewValid = false;
    m_calcValid = false;
    dropLocateIndex();
    notify([](TMemTableListener* l) { l->reset(); });
}

void TMemTable::EmptyTable()
{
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
    if (m_filterRow != nullptr) {
        return m_filterRow;
    }
    if (m_current < 0 || m_current >= viewSize()) {
        return nullptr;
    }
    return m_rows[rowIndex(m_current)].get();
}

void TMemTable::ensureCalculated() const
{
    if (m_calcValid || m_inCalc) {
        return;
    }
    m_calc->reset(m_columns.size());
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
            return m_state == State::Edit ? loadUnaligned<qint32>(m_rows[rowIndex(m_current)].get() + 4) : 0;
        }
        const char* row = currentRow();
        return row == nullptr ? 0 : loadUnaligned<qint32>(row + 4);
    }
    if (editing) {
        return m_buffer->integer(column);
    }
    const char* row = currentRow();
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
    const auto offset = loadUnaligned<quint32>(row + c.slot);
    const auto length = loadUnaligned<quint32>(row + c.slot + 4);
    return QByteArrayView(row + offset, length);
}

RowBuffer& TMemTable::writableBuffer(int column)
{
    const Column& c = m_columns[static_cast<size_t>(column)];
    if (c.kind == Calculated) {
        if (!m_inCalc) {
            throw AppError(QStringLiteral("Das berechnete Feld '%1' kann nur bei der Berechnung gesetzt werden")
                               .arg(Fields(column).FieldName()));
        }
        return *m_calc;
    }
    if (c.kind == Internal) {
        throw AppError(QStringLiteral("Das Feld '%1' wird von der Tabelle verwaltet").arg(Fields(column).FieldName()));
    }
    if (m_state != State::Edit && m_state != State::Insert) {
        throw AppError(QStringLiteral("Die Tabelle ist nicht im Bearbeitungsmodus"));
    }
    return *m_buffer;
}

void TMemTable::cellChanged(int column)
{
    if (m_columns[static_cast<size_t>(column)].kind != Calculated) {
        m_calcValid = false;
    }
}

// ---- editing ---------------------------------------------------------------

void TMemTable::Append()
{
    checkBrowseMode();
    m_buffer->reset(m_columns.size());
    m_state = State::Insert;
    m_calcValid = false;
}

void TMemTable::Edit()
{
    checkBrowseMode();
    const char* row = currentRow();
    if (row == nullptr) {
        throw AppError(QStringLiteral("Die Tabelle enthält keinen Datensatz zum Bearbeiten"));
    }
    m_buffer->reset(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        const int col = static_cast<int>(i);
        if (c.kind != Stored || cellIsNull(col)) {
            continue;
        }
        if (isBytesType(c.type)) {
            m_buffer->setBytes(col, cellBytes(col));
        } else if (c.type == FieldType::Float) {
            m_buffer->setFloat(col, cellFloat(col));
        } else {
            m_buffer->setInteger(col, cellInteger(col));
        }
    }
    m_state = State::Edit;
    m_calcValid = false;
}

void TMemTable::Cancel()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        m_state = State::Browse;
        m_calcValid = false;
    }
}

TMemTable::RowPtr TMemTable::packBuffer(int recId) const
{
    size_t size = static_cast<size_t>(m_fixedSize);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].kind == Stored && isBytesType(m_columns[i].type) && !m_buffer->isNull(static_cast<int>(i))) {
            size += static_cast<size_t>(m_buffer->bytes(static_cast<int>(i)).size());
        }
    }
    if (size > 0xFFFFFFF0U) {
        throw AppError(QStringLiteral("Der Datensatz ist zu groß"));
    }
    RowPtr block(new char[size]);
    char* p = block.get();
    std::memset(p, 0, static_cast<size_t>(m_fixedSize));
    storeUnaligned<quint32>(p, static_cast<quint32>(size));
    storeUnaligned<qint32>(p + 4, recId);
    size_t var = static_cast<size_t>(m_fixedSize);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        const int col = static_cast<int>(i);
        if (c.kind != Stored) {
            continue;
        }
        if (m_buffer->isNull(col)) {
            const int bit = m_nullBit[i];
            p[kHeaderSize + bit / 8] = static_cast<char>(p[kHeaderSize + bit / 8] | (1 << (bit % 8)));
            continue;
        }
        switch (c.type) {
        case FieldType::SmallInt:
            storeUnaligned<qint16>(p + c.slot, static_cast<qint16>(m_buffer->integer(col)));
            break;
        case FieldType::Integer:
            storeUnaligned<qint32>(p + c.slot, static_cast<qint32>(m_buffer->integer(col)));
            break;
        case FieldType::Float:
            storeUnaligned<double>(p + c.slot, m_buffer->floating(col));
            break;
        case FieldType::DateTime:
        case FieldType::Date:
            storeUnaligned<qint64>(p + c.slot, m_buffer->integer(col));
            break;
        case FieldType::String:
        case FieldType::Memo:
        case FieldType::Blob: {
            const QByteArrayView bytes = m_buffer->bytes(col);
            storeUnaligned<quint32>(p + c.slot, static_cast<quint32>(var));
            storeUnaligned<quint32>(p + c.slot + 4, static_cast<quint32>(bytes.size()));
            if (!bytes.isEmpty()) {
                std::memcpy(p + var, bytes.data(), static_cast<size_t>(bytes.size()));
            }
            var += static_cast<size_t>(bytes.size());
            break;
        }
        }
    }
    return block;
}

int TMemTable::compareSortKey(const char* a, const char* b) const
{
    const Column& c = m_columns[static_cast<size_t>(m_sortColumn)];
    const int bit = m_nullBit[static_cast<size_t>(m_sortColumn)];
    const bool nullA = (static_cast<uchar>(a[kHeaderSize + bit / 8]) >> (bit % 8)) & 1;
    const bool nullB = (static_cast<uchar>(b[kHeaderSize + bit / 8]) >> (bit % 8)) & 1;
    if (nullA || nullB) {
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    }
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (c.type) {
    case FieldType::SmallInt:
        return cmp(loadUnaligned<qint16>(a + c.slot), loadUnaligned<qint16>(b + c.slot));
    case FieldType::Integer:
        return cmp(loadUnaligned<qint32>(a + c.slot), loadUnaligned<qint32>(b + c.slot));
    case FieldType::Float:
        return cmp(loadUnaligned<double>(a + c.slot), loadUnaligned<double>(b + c.slot));
    case FieldType::DateTime:
    case FieldType::Date:
        return cmp(loadUnaligned<qint64>(a + c.slot), loadUnaligned<qint64>(b + c.slot));
    default: {
        const QString sa = decodeWin1252(
            QByteArrayView(a + loadUnaligned<quint32>(a + c.slot), loadUnaligned<quint32>(a + c.slot + 4)));
        const QString sb = decodeWin1252(
            QByteArrayView(b + loadUnaligned<quint32>(b + c.slot), loadUnaligned<quint32>(b + c.slot + 4)));
        return sa.compare(sb, Qt::CaseInsensitive);
    }
    }
}

size_t TMemTable::sortedInsertPos(const char* row) const
{
    // Upper bound: a record goes after the records with an equal key, so equal keys keep their order.
    size_t lo = 0;
    size_t hi = m_rows.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (compareSortKey(row, m_rows[mid].get()) < 0) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

void TMemTable::insertRow(RowPtr row, bool isAppend)
{
    size_t at = m_rows.size();
    if (m_sortColumn >= 0) {
        at = sortedInsertPos(row.get());
    }
    const bool atEnd = at == m_rows.size();
    const bool plainView = !m_filtered || !m_filter;
    if (plainView) {
        notify([&](TMemTableListener* l) { l->rowsAboutToBeInserted(static_cast<int>(at), static_cast<int>(at)); });
    }
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    if (atEnd && isAppend && m_locateIndexColumn >= 0) {
        // Appending keeps the locate index: the new record cannot precede an earlier match.
        const char* saved = m_filterRow;
        m_filterRow = m_rows[at].get();
        const QByteArray key = locateKey(m_locateIndexColumn, m_locateIndexFolded);
        m_filterRow = saved;
        if (!key.isNull() && !m_locateIndex.contains(key)) {
            m_locateIndex.insert(key, at);
        }
    } else {
        dropLocateIndex();
    }
    m_viewValid = false;
    if (plainView) {
        setCurrent(static_cast<int>(at));
        notify([](TMemTableListener* l) { l->rowsInserted(); });
    } else {
        // The posted record stays current while the filter accepts it.
        int pos = -1;
        const int n = viewSize();
        for (int i = 0; i < n; ++i) {
            if (rowIndex(i) >= at) {
                pos = i;
                break;
            }
        }
        setCurrent(pos < 0 ? n - 1 : pos);
        notify([](TMemTableListener* l) {
            l->aboutToReset();
            l->reset();
        });
    }
}

void TMemTable::Post()
{
    checkActive();
    if (m_state != State::Edit && m_state != State::Insert) {
        return;
    }
    if (m_beforePost) {
        m_beforePost(*this); // may throw: the record stays in edit state
    }
    if (m_state == State::Insert) {
        RowPtr row = packBuffer(m_nextRecId++);
        m_state = State::Browse;
        insertRow(std::move(row), true);
    } else {
        const size_t index = rowIndex(m_current);
        const int recId = loadUnaligned<qint32>(m_rows[index].get() + 4);
        RowPtr row = packBuffer(recId);
        m_state = State::Browse;
        if (m_sortColumn >= 0) {
            // A changed key may move the record: take it out and insert it at its new place.
            const bool plainView = !m_filtered || !m_filter;
            if (plainView) {
                notify([&](TMemTableListener* l) {
                    l->rowsAboutToBeRemoved(static_cast<int>(index), static_cast<int>(index));
                });
            }
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
            if (plainView) {
                notify([](TMemTableListener* l) { l->rowsRemoved(); });
            }
            insertRow(std::move(row), false);
        } else {
            m_rows[index] = std::move(row);
            dropLocateIndex();
            m_viewValid = false;
            if (!m_filtered || !m_filter) {
                notify([&](TMemTableListener* l) { l->rowChanged(m_current); });
            } else {
                notify([](TMemTableListener* l) {
                    l->aboutToReset();
                    l->reset();
                });
                m_current = std::min(m_current, viewSize() - 1);
            }
        }
    }
    m_calcValid = false;
    m_eof = m_bof = false;
}

void TMemTable::AppendRecord(const QVariantList& values)
{
    Append();
    try {
        const QList<Field*> stored = StoredFields();
        for (qsizetype i = 0; i < values.size() && i < stored.size(); ++i) {
            stored[i]->SetValue(values[i]);
        }
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

void TMemTable::Delete()
{
    checkActive();
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    if (m_state == State::Edit) {
        Cancel();
    }
    if (m_current < 0 || m_current >= viewSize()) {
        throw AppError(QStringLiteral("Die Tabelle enthält keinen Datensatz zum Löschen"));
    }
    if (m_beforeDelete) {
        m_beforeDelete(*this); // a refusal throws and nothing is deleted
    }
    const int pos = m_current;
    const size_t index = rowIndex(pos);
    const bool plainView = !m_filtered || !m_filter;
    if (plainView) {
        notify([&](TMemTableListener* l) { l->rowsAboutToBeRemoved(pos, pos); });
    }
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_locateIndexColumn >= 0) {
        dropLocateIndex();
    }
    if (!plainView && m_viewValid) {
        // Keep the filtered view instead of running the filter over every record again.
        m_view.erase(m_view.begin() + pos);
        for (size_t i = static_cast<size_t>(pos); i < m_view.size(); ++i) {
            --m_view[i];
        }
    }
    const int n = viewSize();
    // The following record becomes current; after the last one the new last, at the end.
    m_eof = pos >= n;
    setCurrent(n == 0 ? -1 : std::min(pos, n - 1));
    m_bof = n == 0;
    if (plainView) {
        notify([](TMemTableListener* l) { l->rowsRemoved(); });
    } else {
        notify([](TMemTableListener* l) {
            l->aboutToReset();
            l->reset();
        });
    }
}
