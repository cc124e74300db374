/*
 * Editing keeps its working values in m_buffer (a RowBuffer) and not in m_rows: Append empties it,
 * Edit fills it from the current record, and the fields write into it. Post packs the buffer into
 * one byte block and places it in m_rows. A block holds its size, the record id, the null bits and
 * the fixed slots, followed by the bytes of its text and blob values. With a sort column set,
 * blocks are inserted by binary search so m_rows stays in key order, and an edited record whose
 * key changed is moved. Listeners hear of exact rows in an unfiltered view and get a reset in a
 * filtered one.
 */
#include "app/app_error.h"
#include "app/messages.h"
#include "app/unaligned.h"
#include "app/win1252.h"
#include "table/mem_table.h"
#include "table/row_buffer.h"

#include <algorithm>
#include <cstring>

// Editing the table: the edit buffer, packing records into blocks, kept order.

using namespace memtable;

namespace {

// These are the types whose bytes go in the variable area after the fixed part of a block; their
// slot holds an offset and a length instead of the value.
bool isBytesType(FieldType type)
{
    return isTextType(type) || type == FieldType::Blob;
}

} // namespace

// ---- editing ---------------------------------------------------------------

void TMemTable::Append()
{
    checkBrowseMode();
    // Insert state makes Post pack this buffer under a fresh record id instead of overwriting the
    // current block.
    m_buffer->reset(m_columns.size());
    m_state = State::Insert;
    m_calcValid = false;
}

void TMemTable::Edit()
{
    checkBrowseMode();
    const char* row = currentRow();
    // Without a current record (an empty view or a cursor at -1) there is nothing to copy, so
    // editing is refused.
    if (row == nullptr) {
        throw AppError(MessageText("msgTableNoRecordToEdit"));
    }
    m_buffer->reset(m_columns.size());
    // Only stored cells that are not null are copied. Null cells and calculated or internal
    // columns keep the state that reset left them in.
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
    // Edits live only in the buffer, so leaving edit mode is all it takes to discard them; m_rows
    // is untouched. Calling this in Browse state does nothing.
    if (m_state == State::Edit || m_state == State::Insert) {
        m_state = State::Browse;
        m_calcValid = false;
    }
}

TMemTable::RowPtr TMemTable::packBuffer(int recId) const
{
    // The size is worked out in two passes: first the fixed part plus every non-null byte value,
    // then the fill. Example: m_fixedSize 40, a 5-byte String and a null Memo give a block of 45,
    // and the String's slot gets offset 40 and length 5.
    size_t size = static_cast<size_t>(m_fixedSize);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].kind == Stored && isBytesType(m_columns[i].type) && !m_buffer->isNull(static_cast<int>(i))) {
            size += static_cast<size_t>(m_buffer->bytes(static_cast<int>(i)).size());
        }
    }
    // The total size is stored as a quint32 in the header, so a larger block is refused before
    // anything is allocated.
    if (size > 0xFFFFFFF0U) {
        throw AppError(MessageText("msgRecordTooLarge"));
    }
    RowPtr block(new char[size]);
    char* p = block.get();
    // Only the fixed part needs zeroing, because the variable part is filled byte for byte by the
    // copies below. Because of that, equal values always give equal blocks.
    std::memset(p, 0, static_cast<size_t>(m_fixedSize));
    // Header: the size is at offset 0 and the record id at offset 4.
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
            // A null value sets only its bit in the null bitmap; its slot stays zero.
            p[kHeaderSize + bit / 8] = static_cast<char>(p[kHeaderSize + bit / 8] | (1 << (bit % 8)));
            continue;
        }
        switch (c.type) {
        case FieldType::SmallInt:
            // The buffer holds integers as qint64 and they are narrowed to the column width here;
            // the field setters check the range before a value gets this far.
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

// Orders two blocks by the sort column. A null key sorts before any value and two nulls are equal.
// Numbers and timestamps compare by value; text and blob bytes are decoded from Win-1252 and
// compared case-insensitively.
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
        // Example: keys [1,3,3,5] and a new key 3. mid 2 compares equal, so lo becomes 3; mid 3
        // holds 5, which is greater, so hi becomes 3. The result is 3, after both existing 3s.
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
        // In an unfiltered view a view position equals an m_rows index, so the insertion index can
        // be announced as the row.
        notify([&](TMemTableListener* l) { l->rowsAboutToBeInserted(static_cast<int>(at), static_cast<int>(at)); });
    }
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    if (atEnd && isAppend && m_locateIndexColumn >= 0) {
        // Appending keeps the locate index: the new record cannot precede an earlier match.
        const char* saved = m_filterRow;
        // locateKey reads cells through m_filterRow, so it is pointed at the new block for a
        // moment and then restored.
        m_filterRow = m_rows[at].get();
        const QByteArray key = locateKey(m_locateIndexColumn, m_locateIndexFolded);
        m_filterRow = saved;
        if (!key.isNull() && !m_locateIndex.contains(key)) {
            m_locateIndex.insert(key, at);
        }
    } else {
        // Any other insertion shifts the row indices that the index stores, so the index is
        // dropped.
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
        // In a filtered view the new record's position is the first accepted row at or after its
        // index. If the filter rejects it, the next accepted record becomes current; if none
        // follows, the last one does (-1 when the view is empty).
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
    // Post does nothing outside Edit and Insert, so calling it twice is harmless.
    if (m_beforePost) {
        m_beforePost(*this); // may throw: the record stays in edit state
    }
    if (m_state == State::Insert) {
        // m_nextRecId++ gives each posted record a new id.
        RowPtr row = packBuffer(m_nextRecId++);
        // Browse is set before the block is placed, so the listeners notified inside insertRow
        // find the table out of edit mode.
        m_state = State::Browse;
        ++m_changeCount; // before the listeners hear of the new record
        insertRow(std::move(row), true);
    } else {
        const size_t index = rowIndex(m_current);
        // An edited record keeps its id from offset 4 of the old block.
        const int recId = loadUnaligned<qint32>(m_rows[index].get() + 4);
        RowPtr row = packBuffer(recId);
        m_state = State::Browse;
        // Blocks are packed the same way every time (size first, gaps zeroed): equal bytes, equal values.
        const quint32 size = loadUnaligned<quint32>(row.get());
        // The sizes are compared first, so memcmp never reads past the end of the shorter block.
        if (size != loadUnaligned<quint32>(m_rows[index].get())
            || std::memcmp(row.get(), m_rows[index].get(), size) != 0) {
            ++m_changeCount;
        }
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
            // isAppend false makes insertRow drop the locate index, since indices after the
            // removed slot have moved.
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
                // The edited record may no longer pass the filter, so the cursor is clamped to the
                // rebuilt view. An empty view leaves it at -1.
                m_current = std::min(m_current, viewSize() - 1);
            }
        }
    }
    m_calcValid = false;
    m_eof = m_bof = false;
}

void TMemTable::AppendRecord(const QVariantList& values)
{
    // Values go to the stored fields by position. Extra values are ignored, and fields without a
    // value keep what Append left.
    Append();
    try {
        const QList<Field*> stored = StoredFields();
        for (qsizetype i = 0; i < values.size() && i < stored.size(); ++i) {
            stored[i]->SetValue(values[i]);
        }
        Post();
    } catch (...) {
        // A failing setter or Post (including a refusing beforePost) would otherwise leave the
        // table stuck in Insert.
        Cancel();
        throw;
    }
}

void TMemTable::Delete()
{
    checkActive();
    // In Insert state the record is not in m_rows yet, so deleting only drops the buffer.
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    if (m_state == State::Edit) {
        // In Edit state the edits are dropped and then the stored record itself is deleted.
        Cancel();
    }
    if (m_current < 0 || m_current >= viewSize()) {
        throw AppError(MessageText("msgTableNoRecordToDelete"));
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
    ++m_changeCount;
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
    // Example: four records with the last (position 3) deleted leaves n 3, so eof is set and
    // record 2 becomes current.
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
