/*
 * Builds a disk-based picture index in three stages. AddFile appends each name to the names file
 * and one entry per stem to one of 64 partition buffers, each written out at 64 KiB. Finish sorts
 * each partition in memory by hash, then position, appends it to the lookup file and samples every
 * 64th entry. Collect then searches the samples and scans forward, and ForEachName streams the
 * names file. Collect finds nothing before Finish, since m_lookup is still null.
 */
#include "images/image_index_store.h"

#include "app/app_error.h"
#include "app/messages.h"
#include "images/image_name_match.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

// An entry on disk: hash (4 bytes), position with the "_???.jpg" flag in the
// top bit (4), name length (2), the name's UTF-8 bytes.
constexpr qsizetype kEntryHead = 10;
// Positions therefore use only the lower 31 bits.
constexpr quint32 kIndexedFlag = 0x80000000u;
constexpr qsizetype kFlushSize = 1 << 16;
// Collect starts its scan at most 64 entries before the wanted hash.
constexpr int kSampleEvery = 64;
// The largest entry is 10 + 255 = 265 bytes, well under this 8192-byte block.
constexpr qsizetype kReadBlock = 1 << 13;

template <typename T> T readValue(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> void appendValue(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::unique_ptr<QTemporaryFile> openTemporary()
{
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/portelo-bilder-XXXXXX"));
    if (!file->open()) {
        throw AppError(MessageText("msgTempFileNotCreated", QVariantList{file->fileTemplate(), file->errorString()}));
    }
    return file;
}

// On a short write AppError is thrown before the buffer is cleared. On success the buffer is
// emptied so it can fill again.
void writeAll(QTemporaryFile& file, QByteArray& bytes)
{
    if (!bytes.isEmpty() && file.write(bytes) != bytes.size()) {
        throw AppError(MessageText("msgCannotWriteIn", file.fileName()));
    }
    bytes.clear();
}

// Reads [offset, offset + size) of file; fewer bytes at its end.
QByteArray readAt(const QTemporaryFile& file, qint64 offset, qint64 size)
{
    // pread may return fewer bytes than asked, so it loops. It stops at end of file (0) or on
    // error (-1) and truncates to what it got.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(file.handle(), bytes.data() + done, size_t(size - done), offset + done);
        if (n <= 0) {
            break;
        }
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace

// All partition files and the names file are created here, so a failure throws before any listing
// starts.
TImageIndexStore::TImageIndexStore()
{
    for (auto& partition : m_partitions) {
        partition = openTemporary();
    }
    m_names = openTemporary();
}

TImageIndexStore::~TImageIndexStore() = default;

void TImageIndexStore::append(int partition, quint32 hash, quint32 position, const QByteArray& name)
{
    QByteArray& pending = m_pending[partition];
    appendValue(pending, hash);
    appendValue(pending, position);
    appendValue(pending, quint16(name.size()));
    pending += name;
    // Flushing per partition bounds memory to about 64 buffers of 64 KiB each, plus one entry.
    if (pending.size() >= kFlushSize) {
        flushPartition(partition);
    }
}

void TImageIndexStore::flushPartition(int partition)
{
    writeAll(*m_partitions[partition], m_pending[partition]);
}

void TImageIndexStore::AddFile(const QString& name)
{
    // The position is the file's index in listing order, the same order the names file keeps.
    const auto position = quint32(m_fileCount++);
    // File names have at most 255 bytes (a longer one could not be a picture of ours anyway).
    const QByteArray bytes = name.toUtf8().left(255);
    appendValue(m_namesPending, quint16(bytes.size()));
    m_namesPending += bytes;
    if (m_namesPending.size() >= kFlushSize) {
        writeAll(*m_names, m_namesPending);
    }
    // A name like "123_abc.jpg" gives two entries: the hash of "123" flagged as indexed, and the
    // plain hash of "123_abc".
    imagematch::forEachStem(name, [&](quint32 hash, bool indexed) {
        // The top 6 bits pick the partition. For example, hash 0xC0000000 >> 26 gives partition
        // 48.
        append(int(hash >> (32 - kPartitionBits)), hash, indexed ? (position | kIndexedFlag) : position, bytes);
    });
}

void TImageIndexStore::sortPartition(int partition, QByteArray& out)
{
    QTemporaryFile& file = *m_partitions[partition];
    const QByteArray bytes = readAt(file, 0, file.size());
    struct Ref
    {
        quint32 hash;
        quint32 position;
        qsizetype offset;
    };
    std::vector<Ref> refs;
    for (qsizetype at = 0; at + kEntryHead <= bytes.size();) {
        const char* head = bytes.constData() + at;
        // The flag is masked only in the sort key. The copied bytes keep it for Collect.
        refs.push_back({readValue<quint32>(head), readValue<quint32>(head + 4) & ~kIndexedFlag, at});
        at += kEntryHead + readValue<quint16>(head + 8);
    }
    // Ties are broken by position, so names with one hash come out in listing order.
    std::sort(refs.begin(), refs.end(), [](const Ref& a, const Ref& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.position < b.position;
    });
    for (std::size_t i = 0; i < refs.size(); ++i) {
        // The offset is absolute in the lookup file: bytes already written plus those still in
        // out. Because i restarts per partition, each partition's first entry is sampled.
        if (i % kSampleEvery == 0) {
            m_samples.push_back({refs[i].hash, m_lookupSize + out.size()});
        }
        const char* head = bytes.constData() + refs[i].offset;
        out.append(head, kEntryHead + readValue<quint16>(head + 8));
        if (out.size() >= kFlushSize) {
            m_lookupSize += out.size();
            writeAll(*m_lookup, out);
        }
    }
}

void TImageIndexStore::Finish()
{
    // pread reads the descriptor directly, so QFile's own buffer must be flushed first.
    writeAll(*m_names, m_namesPending);
    m_names->flush();
    m_lookup = openTemporary();
    QByteArray out;
    // Partition p holds only hashes whose top 6 bits equal p, so appending the partitions in order
    // keeps the lookup file sorted by hash.
    for (int partition = 0; partition < kPartitions; ++partition) {
        flushPartition(partition);
        m_partitions[partition]->flush();
        sortPartition(partition, out);
        // Dropping each partition as soon as it is sorted frees its disk space early.
        m_partitions[partition].reset(); // removes the file
        m_pending[partition] = QByteArray();
    }
    m_lookupSize += out.size();
    writeAll(*m_lookup, out);
    m_lookup->flush();
    m_samples.shrink_to_fit();
}

void TImageIndexStore::Collect(const imagematch::Stems& stems, QString& joined) const
{
    if (!m_lookup || m_samples.empty()) {
        return;
    }
    // Leading zeros are skipped by StemHash, so the plain and padded stems share this hash.
    const quint32 hash = imagematch::StemHash::of(stems.plain);
    // Entries of this hash may begin before the first sample that carries it.
    auto sample = std::lower_bound(
        m_samples.begin(), m_samples.end(), hash, [](const Sample& s, quint32 value) { return s.hash < value; });
    // A sample carries the hash of the first entry of its 64-entry group. Entries of the wanted
    // hash can end the previous group, so the scan starts one sample earlier.
    if (sample != m_samples.begin()) {
        --sample;
    }
    // File names have at most 255 bytes, so an entry always fits the block.
    char block[kReadBlock];
    qint64 offset = sample->offset;
    qsizetype size = 0;
    qsizetype at = 0;
    while (true) {
        // A refill happens when less than a full entry remains. The length is read only once the
        // 10-byte head is present.
        if (size - at < kEntryHead || size - at < kEntryHead + readValue<quint16>(block + at + 8)) {
            if (offset >= m_lookupSize) {
                return;
            }
            // The unread tail moves to the block's start and the rest is filled from the file.
            std::memmove(block, block + at, size_t(size - at));
            size -= at;
            at = 0;
            const ssize_t n = ::pread(m_lookup->handle(), block + size, size_t(kReadBlock - size), offset);
            if (n <= 0) {
                return;
            }
            size += n;
            offset += n;
            continue;
        }
        const char* head = block + at;
        const auto entryHash = readValue<quint32>(head);
        const auto flagged = readValue<quint32>(head + 4);
        const auto length = readValue<quint16>(head + 8);
        at += kEntryHead + length;
        // The file is sorted, so the first larger hash ends the scan.
        if (entryHash > hash) {
            return;
        }
        // Equal hashes are not proof. answersStem compares the actual stem text, case-folded,
        // against both stems.
        if (entryHash == hash) {
            const QString name = QString::fromUtf8(head + kEntryHead, length);
            if (imagematch::answersStem(name, (flagged & kIndexedFlag) != 0, stems)) {
                imagematch::appendJoined(joined, name);
            }
        }
    }
}

void TImageIndexStore::ForEachName(const std::function<void(QStringView)>& visit) const
{
    if (!m_names) {
        return;
    }
    const qint64 size = m_names->size();
    QByteArray block;
    qsizetype at = 0;
    qint64 offset = 0;
    while (true) {
        // Names are at most 255 bytes, so one 64 KiB read always completes a pending entry.
        if (block.size() - at < 2 || block.size() - at < 2 + readValue<quint16>(block.constData() + at)) {
            if (offset >= size) {
                return;
            }
            // Near the end readAt returns fewer bytes, but offset still passes size, which ends
            // the loop.
            block = block.mid(at) + readAt(*m_names, offset, kFlushSize);
            offset += kFlushSize;
            at = 0;
            continue;
        }
        const auto length = readValue<quint16>(block.constData() + at);
        visit(QString::fromUtf8(block.constData() + at + 2, length));
        at += 2 + length;
    }
}
