#include "app/app_error.h"
#include "app/messages.h"
#include "table/mem_table.h"
#include "table/row_buffer.h"

#include <algorithm>

// Operations on many records at once: deleting a selection and exchanging the
// records of two tables, each in one pass instead of one record at a time.

using namespace memtable;

namespace {

// Above this many separate runs of deleted rows the listeners get one reset:
// a view handles one reset faster than thousands of removals.
constexpr size_t kMaxRemovalNotices = 16;

} // namespace

int TMemTable::DeleteRecords(const QList<int>& viewPositions)
{
    checkActive();
    if (m_state == State::Edit || m_state == State::Insert) {
        Cancel();
    }
    const int n = viewSize();
    std::vector<int> positions;
    positions.reserve(static_cast<size_t>(viewPositions.size()));
    for (const int pos : viewPositions) {
        if (pos >= 0 && pos < n) {
            positions.push_back(pos);
        }
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    if (positions.empty()) {
        return 0;
    }
    ++m_changeCount;

    // Runs of adjacent view positions, as [first, last].
    std::vector<std::pair<int, int>> runs;
    for (const int pos : positions) {
        if (!runs.empty() && runs.back().second + 1 == pos) {
            runs.back().second = pos;
        } else {
            runs.emplace_back(pos, pos);
        }
    }

    const bool plainView = !m_filtered || !m_filter;
    if (plainView && runs.size() <= kMaxRemovalNotices) {
        // Few runs: erase each, from the last, and tell the listeners exactly which rows went.
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            notify([&](TMemTableListener* l) { l->rowsAboutToBeRemoved(it->first, it->second); });
            m_rows.erase(m_rows.begin() + it->first, m_rows.begin() + it->second + 1);
            notify([](TMemTableListener* l) { l->rowsRemoved(); });
        }
    } else {
        notify([](TMemTableListener* l) { l->aboutToReset(); });
        // Mark the doomed records, then move the kept ones forward in one pass.
        std::vector<char> doomed(m_rows.size(), 0);
        for (const int pos : positions) {
            doomed[rowIndex(pos)] = 1;
        }
        size_t kept = 0;
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (doomed[i] == 0) {
                if (kept != i) {
                    m_rows[kept] = std::move(m_rows[i]);
                }
                ++kept;
            }
        }
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(kept), m_rows.end());
        m_viewValid = false;
        dropLocateIndex();
        setCurrent(viewSize() > 0 ? 0 : -1);
        m_bof = true;
        m_eof = viewSize() == 0;
        notify([](TMemTableListener* l) { l->reset(); });
        return static_cast<int>(positions.size());
    }
    m_viewValid = false;
    dropLocateIndex();
    First();
    return static_cast<int>(positions.size());
}

void TMemTable::SwapRows(TMemTable& other)
{
    if (&other == this) {
        return;
    }
    checkActive();
    other.checkActive();
    const QList<Field*> mine = StoredFields();
    const QList<Field*> theirs = other.StoredFields();
    bool same = mine.size() == theirs.size();
    for (qsizetype i = 0; same && i < mine.size(); ++i) {
        same = mine[i]->FieldName().compare(theirs[i]->FieldName(), Qt::CaseInsensitive) == 0
               && mine[i]->DataType() == theirs[i]->DataType() && mine[i]->Size() == theirs[i]->Size();
    }
    if (!same) {
        throw AppError(MessageText("msgTableSwapColumns"));
    }
    // Pending edits belong to the records they were made on: post them first.
    checkBrowseMode();
    other.checkBrowseMode();

    notify([](TMemTableListener* l) { l->aboutToReset(); });
    other.notify([](TMemTableListener* l) { l->aboutToReset(); });
    std::swap(m_rows, other.m_rows);
    ++m_changeCount;
    ++other.m_changeCount;
    // Record ids travel with the records: each table goes on numbering after the highest it now holds.
    std::swap(m_nextRecId, other.m_nextRecId);
    for (TMemTable* t : {this, &other}) {
        t->dropLocateIndex();
        t->m_viewValid = false;
        t->m_calcValid = false;
        if (t->m_sortColumn >= 0) {
            std::stable_sort(t->m_rows.begin(), t->m_rows.end(), [t](const RowPtr& a, const RowPtr& b) {
                return t->compareSortKey(a.get(), b.get()) < 0;
            });
        }
        t->First();
    }
    other.notify([](TMemTableListener* l) { l->reset(); });
    notify([](TMemTableListener* l) { l->reset(); });
}
