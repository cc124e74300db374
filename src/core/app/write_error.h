#pragma once

#include "app/app_error.h"

#include <QString>

/**
 * A file could not be written. Besides the message (the file and the
 * system's reason) it tells whether the disk that holds the file is full, so
 * the operation that reports it can say that in plain words, with the path
 * of the file whose folder needs room.
 */
class WriteError : public AppError
{
public:
    WriteError(QString message, QString path, bool diskFull)
        : AppError(std::move(message))
        , m_path(std::move(path))
        , m_diskFull(diskFull)
    {
    }

    const QString& path() const noexcept { return m_path; }
    bool diskFull() const noexcept { return m_diskFull; }

private:
    QString m_path;
    bool m_diskFull;
};

/** Whether a system error number means that the disk or the user's quota has no room left. */
bool IsDiskFullCode(int systemError);

/**
 * Whether the file system that holds path has less room left than bytes, as
 * checked right after a write there failed. Qt's file classes lose the system
 * error of a write that stopped half-way, so the free space tells instead.
 */
bool NoRoomFor(const QString& path, qint64 bytes);
