#include "app/file_stamp.h"

#include <QFile>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_WIN
#include <QDir>
#include <qt_windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

constexpr qint64 kNsPerSecond = 1'000'000'000;

#ifdef Q_OS_WIN

// FILETIME counts 100-ns steps since 1601-01-01.
qint64 unixNs(const FILETIME& time)
{
    constexpr qint64 kEpochDifference = 116'444'736'000'000'000; // 1601 to 1970 in 100-ns steps
    const qint64 ticks = static_cast<qint64>((quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - kEpochDifference) * 100;
}

#else

qint64 unixNs(const struct timespec& time)
{
    return qint64(time.tv_sec) * kNsPerSecond + time.tv_nsec;
}

#endif

} // namespace

std::optional<FileStamp> ReadFileStamp(const QString& fileName)
{
    FileStamp stamp;
#ifdef Q_OS_WIN
    // The volume serial number and the file index identify the file; opening
    // for no access at all neither locks the file nor needs read rights.
    const QString native = QDir::toNativeSeparators(fileName);
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()),
                                      0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr,
                                      OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(handle, &info) && GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    stamp.size = static_cast<qint64>((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    stamp.modifiedNs = unixNs(info.ftLastWriteTime);
    stamp.changedNs = stamp.modifiedNs;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.fileId = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
#else
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    stamp.size = st.st_size;
#ifdef Q_OS_DARWIN
    stamp.modifiedNs = unixNs(st.st_mtimespec);
    stamp.changedNs = unixNs(st.st_ctimespec);
#else
    stamp.modifiedNs = unixNs(st.st_mtim);
    stamp.changedNs = unixNs(st.st_ctim);
#endif
    stamp.device = st.st_dev;
    stamp.fileId = st.st_ino;
#endif
    return stamp;
}

qint64 FileClockNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool MayChangeUnseen(const FileStamp& stamp, qint64 nowNs)
{
    // The clocks that stamp files tick in steps of up to ~16 ms (Linux
    // jiffies, the Windows system timer); 100 ms leaves room for that.
    const qint64 last = std::max(stamp.modifiedNs, stamp.changedNs);
    const bool wholeSeconds = stamp.modifiedNs % kNsPerSecond == 0 && stamp.changedNs % kNsPerSecond == 0;
    const qint64 window = wholeSeconds ? 2 * kNsPerSecond : kNsPerSecond / 10;
    return last > nowNs - window;
}
