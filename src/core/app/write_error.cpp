#include "app/write_error.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>

bool IsDiskFullCode(int systemError)
{
#ifdef EDQUOT
    if (systemError == EDQUOT) {
        return true;
    }
#endif
    return systemError == ENOSPC;
}

bool NoRoomFor(const QString& path, qint64 bytes)
{
    // The folder, not the file: a file that was never created has no storage of its own.
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    return storage.isValid() && storage.isReady() && storage.bytesAvailable() >= 0
           && storage.bytesAvailable() < std::max<qint64>(bytes, 1);
}
