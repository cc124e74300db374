#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

/**
 * What a cheap look at a file (no read) tells about its content: size, time
 * of the last change to the nanosecond, and which file it is. A file replaced
 * atomically (a new file renamed over the old name) is another file even when
 * its size and times are the same. Two equal stamps of the same path mean the
 * content is unchanged, unless the file changed twice within the granularity
 * of the file system's clock; MayChangeUnseen tells when that can still happen.
 */
struct FileStamp
{
    qint64 size = 0;
    qint64 modifiedNs = 0; // since 1970-01-01 UTC
    qint64 changedNs = 0;  // status change where the platform has one (mode, links, times set by hand), else modifiedNs
    quint64 device = 0;    // with fileId: the file's identity
    quint64 fileId = 0;

    bool operator==(const FileStamp&) const = default;
};

/** The stamp of a regular file; none for a missing file, a folder, a device or a pipe. */
std::optional<FileStamp> ReadFileStamp(const QString& fileName);

/** The current time on the clock that stamps use. */
qint64 FileClockNowNs();

/**
 * Whether the file may change again without its stamp changing: its last
 * change is so recent (as seen at nowNs, taken before the stamp was read) that
 * another write could still fall into the same tick of the file system's
 * clock. Whole-second times (FAT, older file systems) are given two seconds.
 */
bool MayChangeUnseen(const FileStamp& stamp, qint64 nowNs);
