/*
 * A view maps cursor positions to indices in m_rows. Without an active filter (both m_filtered and
 * m_filter set) a position is the index itself; otherwise m_view caches the accepted indices,
 * rebuilt lazily when m_viewValid is false. m_filterRow makes field reads look at any block, and
 * the filter, readRow and Locate all use it, each restoring the previous pointer. Locate uses a
 * hash index of one column for exact unfiltered lookups and scans the view otherwise. The
 * navigation and setter calls post pending edits first, and order and filter changes are bracketed
 * by aboutToReset and reset.
 */
#include "app/app_error.h"
#include "app/messages.h"
#include "app/unaligned.h"
#include "app/win1252.h"
#include "table/mem_table.h"
#include "table/row_buffer.h"

#include <algorithm>

// The table's view (positions, filter, order), its cursor, locate and listeners.

using namespace memtable;

// ---- view and cursor -------------------------------------------------------

void TMemTable::rebuildView() const
{
    m_view.clear();
    // m_view is only filled and used while a filter is active; unfiltered lookups never read it.
    if (m_filtered && m_filter) {
        auto* self = const_cast<TMemTable*>(this);
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (self->accepts(m_rows[i].get())) {
                m_view.push_back(i);
            }
        }
    }
    m_viewValid = true;
}

bool TMemTable::accepts(const char* row) const
{
    if (!m_filtered || !m_filter) {
        return true;
    }
    auto* self = const_cast<TMemTable*>(this);
    const char* saved = self->m_filterRow;
    // The previous pointer is restored even when the filter throws, so reads already in progress
    // and the cursor's own reads see their row again.
    self->m_filterRow = row;
    bool ok = false;
    try {
        ok = m_filter(*this);
    } catch (...) {
        self->m_filterRow = saved;
        throw;
    }
    self->m_filterRow = saved;
    return ok;
}

int TMemTable::viewSize() const
{
    if (!m_filtered || !m_filter) {
        return static_cast<int>(m_rows.size());
    }
    if (!m_viewValid) {
        rebuildView();
    }
    return static_cast<int>(m_view.size());
}

size_t TMemTable::rowIndex(int viewPos) const
{
    if (!m_filtered || !m_filter) {
        // viewPos must lie in [0, viewSize()); callers check it first.
        return static_cast<size_t>(viewPos);
    }
    if (!m_viewValid) {
        rebuildView();
    }
    return m_view[static_cast<size_t>(viewPos)];
}

void TMemTable::setCurrent(int viewPos)
{
    m_current = viewPos;
    m_calcValid = false;
}

void TMemTable::checkBrowseMode()
{
    checkActive();
    if (m_state == State::Edit || m_state == State::Insert) {
        // Post can throw (for example from beforePost), and then the navigation call that got here
        // fails before moving.
        Post();
    }
}

void TMemTable::First()
{
    checkBrowseMode();
    const int n = viewSize();
    setCurrent(n > 0 ? 0 : -1);
    m_bof = true;
    m_eof = n == 0;
}

void TMemTable::Next()
{
    checkBrowseMode();
    // At the last record Next leaves the cursor where it is and only sets eof.
    if (m_current + 1 < viewSize()) {
        setCurrent(m_current + 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void TMemTable::Last()
{
    checkBrowseMode();
    const int n = viewSize();
    // On an empty view the cursor becomes -1 and both eof and bof are set.
    setCurrent(n - 1);
    m_eof = true;
    m_bof = n == 0;
}

int TMemTable::RecordCount() const
{
    return Active() ? viewSize() : 0;
}

int TMemTable::RecNo() const
{
    if (m_state == State::Insert) {
        // The unposted record counts as one after the last. Example: 10 records give 11.
        return viewSize() + 1;
    }
    return m_current + 1;
}

bool TMemTable::SetRecNo(int recNo)
{
    checkBrowseMode();
    // recNo is 1-based; a number outside the view leaves the cursor and flags unchanged.
    if (recNo < 1 || recNo > viewSize()) {
        return false;
    }
    setCurrent(recNo - 1);
    m_eof = false;
    m_bof = false;
    return true;
}

// ---- cells of any row -----------------------------------------------------

// The fields read the row that m_filterRow points at, as they do for a filter's
// candidate: the cursor and its computed values stay as they are.
template <typename F> auto TMemTable::readRow(int row, F f) const
{
    checkActive();
    if (row < 0 || row >= viewSize()) {
        // The message shows the row 1-based, the same way as RecNo.
        throw AppError(MessageText("msgTableNoRecord", QString::number(row + 1)));
    }
    auto* self = const_cast<TMemTable*>(this);
    const char* saved = m_filterRow;
    self->m_filterRow = m_rows[rowIndex(row)].get();
    try {
        auto result = f();
        self->m_filterRow = saved;
        return result;
    } catch (...) {
        self->m_filterRow = saved;
        throw;
    }
}

QString TMemTable::CellText(int row, int column) const
{
    return readRow(row, [&] { return Fields(column).DisplayText(); });
}

QVariant TMemTable::CellValue(int row, int column) const
{
    return readRow(row, [&] { return Fields(column).Value(); });
}

// ---- locate, order, filter -------------------------------------------------

QByteArray TMemTable::locateKey(int column, bool folded) const
{
    // A null cell gives a null QByteArray, which the locate index never stores.
    if (cellIsNull(column)) {
        return {};
    }
    const Column& c = m_columns[static_cast<size_t>(column)];
    if (isIntegerType(c.type)) {
        const qint64 v = cellInteger(column);
        // Integer keys are the raw bytes of the qint64, the same form that Locate builds for the
        // wanted value.
        return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
    }
    const QByteArrayView bytes = cellBytes(column);
    if (folded) {
        return encodeWin1252(decodeWin1252(bytes).toCaseFolded());
    }
    // An empty value gives an empty but non-null array, so it stays apart from a null cell.
    return bytes.isEmpty() ? QByteArray("", 0) : bytes.toByteArray();
}

bool TMemTable::Locate(const QString& fieldName, const QVariant& value, LocateOptions options)
{
    checkBrowseMode();
    const Field& field = FieldByName(fieldName);
    const int column = field.Index();
    const Column& c = m_columns[static_cast<size_t>(column)];
    const bool wantNull = !value.isValid() || value.isNull();
    // The index serves only exact, non-null lookups on stored integer or String columns in an
    // unfiltered view, where its m_rows indices equal view positions.
    const bool indexable = (!m_filtered || !m_filter) && !options.partialKey && !wantNull && c.kind == Stored
                           && (isIntegerType(c.type) || c.type == FieldType::String);

    if (indexable) {
        const bool folded = options.caseInsensitive && c.type == FieldType::String;
        // The index is kept for one column and one folding mode; asking for another rebuilds it.
        if (m_locateIndexColumn != column || m_locateIndexFolded != folded) {
            // One pass builds the index; later lookups of the same column cost a hash probe.
            dropLocateIndex();
            m_locateIndex.reserve(static_cast<qsizetype>(m_rows.size()));
            const char* saved = m_filterRow;
            for (size_t i = 0; i < m_rows.size(); ++i) {
                m_filterRow = m_rows[i].get();
                const QByteArray key = locateKey(column, folded);
                // Only the first block with a key is kept, so a lookup lands on the earliest
                // match, just like the scan below.
                if (!key.isNull() && !m_locateIndex.contains(key)) {
                    m_locateIndex.insert(key, i);
                }
            }
            m_filterRow = saved;
            m_locateIndexColumn = column;
            m_locateIndexFolded = folded;
        }
        QByteArray wanted;
        if (isIntegerType(c.type)) {
            bool ok = false;
            const qint64 v = value.toLongLong(&ok);
            if (!ok) {
                return false;
            }
            wanted = QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
        } else {
            QString text = value.toString();
            wanted = encodeWin1252(folded ? text.toCaseFolded() : text);
            if (wanted.isEmpty()) {
                // An empty wanted text has to be the same non-null empty key that locateKey
                // produces.
                wanted = QByteArray("", 0);
            }
        }
        const auto it = m_locateIndex.constFind(wanted);
        if (it == m_locateIndex.constEnd()) {
            return false;
        }
        setCurrent(static_cast<int>(*it));
        m_eof = m_bof = false;
        return true;
    }

    const int n = viewSize();
    const QString wantedText = value.toString();
    const char* saved = m_filterRow;
    int found = -1;
    for (int pos = 0; pos < n && found < 0; ++pos) {
        m_filterRow = m_rows[rowIndex(pos)].get();
        const bool isNull = cellIsNull(column);
        // Wanting null matches only a null cell, and a null cell never matches a value.
        if (wantNull || isNull) {
            found = (wantNull && isNull) ? pos : -1;
            continue;
        }
        bool match = false;
        if (isTextType(c.type)) {
            const QString text = decodeWin1252(cellBytes(column));
            const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            match = options.partialKey ? text.startsWith(wantedText, cs) : text.compare(wantedText, cs) == 0;
        } else if (isIntegerType(c.type) || isDateType(c.type)) {
            bool ok = false;
            // Dates compare as exact timestamps, so a Date cell matches only a value with no time
            // of day.
            const qint64 v = isDateType(c.type) ? toTimeStamp(value.toDateTime()) : value.toLongLong(&ok);
            match = (ok || isDateType(c.type)) && cellInteger(column) == v;
        } else if (c.type == FieldType::Float) {
            bool ok = false;
            const double v = value.toDouble(&ok);
            match = ok && cellFloat(column) == v;
        }
        if (match) {
            found = pos;
        }
    }
    m_filterRow = saved;
    if (found < 0) {
        return false;
    }
    setCurrent(found);
    m_eof = m_bof = false;
    return true;
}

void TMemTable::SetSortField(const QString& name)
{
    if (Active()) {
        checkBrowseMode();
    }
    if (name.isEmpty()) {
        // Clearing the sort field leaves the records in their current order.
        m_sortColumn = -1;
        m_sortFieldName.clear();
        return;
    }
    const Field& field = FieldByName(name);
    // Only stored columns have bytes in the block for compareSortKey to read.
    if (m_columns[static_cast<size_t>(field.Index())].kind != Stored) {
        throw AppError(MessageText("msgFieldNotSortable", name));
    }
    m_sortColumn = field.Index();
    m_sortFieldName = field.FieldName();
    notify([](TMemTableListener* l) { l->aboutToReset(); });
    // stable_sort keeps the earlier order of records with equal keys.
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const RowPtr& a, const RowPtr& b) {
        return compareSortKey(a.get(), b.get()) < 0;
    });
    dropLocateIndex();
    m_viewValid = false;
    if (Active()) {
        setCurrent(viewSize() > 0 ? 0 : -1);
    }
    notify([](TMemTableListener* l) { l->reset(); });
}

void TMemTable::SetFilter(std::function<bool(const TMemTable&)> filter)
{
    if (Active()) {
        checkBrowseMode();
    }
    notify([](TMemTableListener* l) { l->aboutToReset(); });
    m_filter = std::move(filter);
    m_viewValid = false;
    if (Active()) {
        // First also rebuilds the view when it is needed and moves to the first accepted record.
        First();
    }
    notify([](TMemTableListener* l) { l->reset(); });
}

void TMemTable::SetFiltered(bool filtered)
{
    if (Active()) {
        checkBrowseMode();
    }
    notify([](TMemTableListener* l) { l->aboutToReset(); });
    m_filtered = filtered;
    m_viewValid = false;
    if (Active()) {
        First();
    }
    notify([](TMemTableListener* l) { l->reset(); });
}

void TMemTable::SetOnCalcFields(std::function<void(TMemTable&)> handler)
{
    m_onCalcFields = std::move(handler);
    m_calcValid = false;
}

// ---- listeners -------------------------------------------------------------

void TMemTable::DisableControls()
{
    ++m_disableCount; // listeners hear nothing until the matching EnableControls
}

void TMemTable::EnableControls()
{
    // The calls nest: only the Enable that brings the count back to zero sends the reset, and
    // extra calls at zero are ignored.
    if (m_disableCount > 0 && --m_disableCount == 0) {
        notify([](TMemTableListener* l) {
            l->aboutToReset();
            l->reset();
        });
    }
}

void TMemTable::AddListener(TMemTableListener* listener)
{
    // A listener is added once only, so repeated adds do not give duplicate notices.
    if (!m_listeners.contains(listener)) {
        m_listeners.append(listener);
    }
}

void TMemTable::RemoveListener(TMemTableListener* listener)
{
    m_listeners.removeAll(listener);
}
