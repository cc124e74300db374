/*
 * Answers FindImageFiles for many stock numbers from one listing of the image folder. Build stores
 * the names back to back in m_names, with their offsets in m_starts and one hashed Entry per stem
 * that a file answers. Once the measured memory passes the budget, everything moves to a
 * TImageIndexStore, and later names go straight there. In memory, the entries are sorted by hash
 * and bucketed by the top 16 bits of the hash. collect then binary-searches one bucket and
 * confirms each candidate with answersStem. A number with wildcards skips the hash and tests every
 * name against its masks.
 */
#include "images/image_files.h"
#include "images/image_index_store.h"
#include "images/image_name_match.h"

#include <algorithm>

namespace {

constexpr quint32 kIndexedFlag = 0x80000000u;
// One bucket for each value of the top 16 bits of a hash.
constexpr std::size_t kBuckets = 1 << 16;

} // namespace

TImageFileIndex::TImageFileIndex() = default;

TImageFileIndex::TImageFileIndex(const QString& folder, qsizetype memoryBudget)
    : m_memoryBudget(memoryBudget)
{
    Build(folder);
}

TImageFileIndex::~TImageFileIndex() = default;

qsizetype TImageFileIndex::FileCount() const
{
    // m_starts holds the end offset after the last name, so two files give {0, n1, n1+n2}: size 3,
    // count 2.
    return m_store ? m_store->FileCount() : qsizetype(m_starts.size()) - 1;
}

qsizetype TImageFileIndex::memoryUse() const
{
    // Capacities, not sizes, are counted, so memory reserved for growth is included in the budget
    // check.
    return m_names.capacity() * qsizetype(sizeof(QChar)) + qsizetype(m_starts.capacity() * sizeof(quint32))
           + qsizetype(m_entries.capacity() * sizeof(Entry));
}

void TImageFileIndex::addInMemory(const QString& fileName)
{
    // The new file's position equals the number of names already added, read before its end offset
    // is appended.
    const auto position = quint32(m_starts.size() - 1);
    m_names += fileName;
    m_starts.push_back(quint32(m_names.size()));
    imagematch::forEachStem(fileName, [&](quint32 hash, bool indexed) {
        m_entries.push_back({hash, indexed ? (position | kIndexedFlag) : position});
    });
}

void TImageFileIndex::moveToStore()
{
    try {
        auto store = std::make_unique<TImageIndexStore>();
        for (quint32 position = 0; position + 1 < m_starts.size(); ++position) {
            store->AddFile(name(position).toString());
        }
        m_store = std::move(store);
    } catch (const std::exception&) {
        // No room for temporary files: the index stays in memory.
        m_memoryBudget = -1;
        return;
    }
    // The memory form is released only after the store holds every name, so a failure keeps it
    // whole.
    m_names = QString();
    m_starts = {0};
    m_entries = {};
    m_buckets = {};
}

void TImageFileIndex::Build(const QString& folder)
{
    // Everything is cleared so the same object can be built again over a changed folder.
    m_store.reset();
    m_names = QString();
    m_starts = {0};
    m_entries = {};
    m_buckets = {};
    imagematch::listFiles(folder, [&](const QString& fileName) {
        // After a move, every further name goes straight to the store.
        if (m_store) {
            m_store->AddFile(fileName);
            return;
        }
        addInMemory(fileName);
        if (m_memoryBudget >= 0 && memoryUse() > m_memoryBudget) {
            moveToStore();
        }
    });
    if (m_store) {
        m_store->Finish();
        return;
    }
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        // Ties in hash are ordered by position without the flag bit, so a lookup yields names in
        // listing order.
        return a.hash != b.hash ? a.hash < b.hash : (a.position & ~kIndexedFlag) < (b.position & ~kIndexedFlag);
    });
    m_entries.shrink_to_fit();
    // A lookup then searches only the few entries of its bucket.
    m_buckets.assign(kBuckets + 1, 0);
    for (const Entry& e : m_entries) {
        // Each count goes one slot later, and the running sum then makes m_buckets[b] the start of
        // bucket b and m_buckets[b+1] its end: counts 3 and 2 give 0, 3, 5.
        ++m_buckets[(e.hash >> 16) + 1];
    }
    for (std::size_t i = 1; i < m_buckets.size(); ++i) {
        m_buckets[i] += m_buckets[i - 1];
    }
    m_names.squeeze();
    m_starts.shrink_to_fit();
}

QStringView TImageFileIndex::name(quint32 position) const
{
    return QStringView(m_names).mid(m_starts[position], m_starts[position + 1] - m_starts[position]);
}

void TImageFileIndex::collect(QStringView plain, QStringView padded, QString& joined) const
{
    const imagematch::Stems stems{plain, padded};
    if (m_store) {
        m_store->Collect(stems, joined);
        return;
    }
    // Sorted by position within a hash, so the names come in listing order.
    const quint32 hash = imagematch::StemHash::of(plain);
    // An index that was never built, or that moved to the store, has no buckets and finds nothing
    // here.
    if (m_buckets.empty()) {
        return;
    }
    const auto bucketEnd = m_entries.begin() + m_buckets[(hash >> 16) + 1];
    auto it =
        std::lower_bound(m_entries.begin() + m_buckets[hash >> 16], bucketEnd, hash, [](const Entry& e, quint32 value) {
            return e.hash < value;
        });
    // Equal hashes may come from different stems, so answersStem confirms each name.
    for (; it != bucketEnd && it->hash == hash; ++it) {
        const QStringView file = name(it->position & ~kIndexedFlag);
        if (imagematch::answersStem(file, (it->position & kIndexedFlag) != 0, stems)) {
            imagematch::appendJoined(joined, file);
        }
    }
}

QString TImageFileIndex::FindImageFiles(const QString& stockNo) const
{
    if (stockNo.contains(QLatin1Char('?')) || stockNo.contains(QLatin1Char('*'))) {
        // A wildcard in the number itself: no stem to look up, match every name.
        const QStringList masks = imagematch::masksFor(stockNo);
        QStringList found;
        const auto visit = [&](QStringView file) {
            if (imagematch::matchesAny(file, masks)) {
                found.append(file.toString());
            }
        };
        if (m_store) {
            m_store->ForEachName(visit);
        } else {
            for (quint32 position = 0; position + 1 < m_starts.size(); ++position) {
                visit(name(position));
            }
        }
        // Names come in listing order, ";"-joined, as in the per-call form.
        return found.join(QLatin1Char(';'));
    }

    // Each file is found once: answering both stems would need "0000" + text
    // == text + "_???", which the low line rules out. This runs for every
    // record of a whole-stock export: the padded form is made on the stack.
    char16_t padding[imagematch::kPaddedWidth];
    QStringView padded = stockNo;
    // Shorter numbers are padded into the stack buffer; with a width of 10, "4711" becomes
    // "0000004711".
    if (stockNo.size() < imagematch::kPaddedWidth) {
        const qsizetype zeros = imagematch::kPaddedWidth - stockNo.size();
        std::fill(padding, padding + zeros, u'0');
        std::copy(stockNo.utf16(), stockNo.utf16() + stockNo.size(), padding + zeros);
        // A number at or over the width serves as its own padded form.
        padded = QStringView(padding, imagematch::kPaddedWidth);
    }
    QString joined;
    collect(stockNo, padded, joined);
    return joined;
}
