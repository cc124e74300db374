#pragma once

#include "images/image_name_match.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;

/**
 * The picture index of a very large image folder, kept in temporary files so
 * that memory stays bounded however many files the folder holds.
 *
 * While the folder is listed, each (stem hash, position, name) entry goes to
 * one of a few partition files chosen by the top bits of the hash. Finish
 * sorts one partition at a time into the lookup file, which is thus sorted by
 * hash throughout, and keeps every 64th entry's hash and offset in memory. A
 * lookup reads the few kilobytes between two such samples.
 */
class TImageIndexStore
{
public:
    /** AppError when no temporary file can be created. */
    TImageIndexStore();
    ~TImageIndexStore();
    TImageIndexStore(const TImageIndexStore&) = delete;
    TImageIndexStore& operator=(const TImageIndexStore&) = delete;

    /** The next file of the listing, in listing order. */
    void AddFile(const QString& name);
    /** Ends the listing. */
    void Finish();

    qsizetype FileCount() const { return m_fileCount; }
    /** Appends the names of the files answering stems, in listing order, to a ";"-joined list. */
    void Collect(const imagematch::Stems& stems, QString& joined) const;
    /** Every file name in listing order. */
    void ForEachName(const std::function<void(QStringView)>& visit) const;

private:
    static constexpr int kPartitionBits = 6;
    static constexpr int kPartitions = 1 << kPartitionBits;

    struct Sample
    {
        quint32 hash;
        qint64 offset;
    };

    void append(int partition, quint32 hash, quint32 position, const QByteArray& name);
    void flushPartition(int partition);
    void sortPartition(int partition, QByteArray& out);

    qsizetype m_fileCount = 0;
    std::array<std::unique_ptr<QTemporaryFile>, kPartitions> m_partitions;
    std::array<QByteArray, kPartitions> m_pending;
    std::unique_ptr<QTemporaryFile> m_names; // u16 length + UTF-8 bytes per file, in listing order
    QByteArray m_namesPending;
    std::unique_ptr<QTemporaryFile> m_lookup; // entries sorted by hash, then position
    qint64 m_lookupSize = 0;
    std::vector<Sample> m_samples;
};
