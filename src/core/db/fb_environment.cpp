#include "db/fb_environment.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char* const lockVariable = "FIREBIRD_LOCK";

#ifndef Q_OS_WIN
// Effective ids, as the engine itself opens the files with them.
bool canAccess(const QByteArray& path, int mode)
{
    return ::faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) == 0;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
#endif

} // namespace

QString defaultFirebirdLockFolder()
{
    // Fixed in the engine (it does not follow TMPDIR).
    return QStringLiteral("/tmp/firebird");
}

QString privateFirebirdLockFolder()
{
#ifdef Q_OS_WIN
    return QString();
#else
    // The same folder for every process of the user, however it was started,
    // so all of them share one set of lock files.
    return QFileInfo(defaultFirebirdLockFolder()).path() + QStringLiteral("/portelo-firebird-")
           + QString::number(::geteuid());
#endif
}

bool firebirdLockFolderUsable(const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return true;
#else
    const QByteArray path = QFile::encodeName(folder);
    struct stat info;
    if (::stat(path.constData(), &info) != 0) {
        if (errno != ENOENT) {
            return false;
        }
        return canAccess(QFile::encodeName(QFileInfo(folder).path()), W_OK | X_OK);
    }
    if (!S_ISDIR(info.st_mode) || !canAccess(path, W_OK | X_OK)) {
        return false;
    }
    // Every process opens this file read-write first; the server's copy is
    // not open to others even when the folder itself is.
    const QByteArray init = path + "/fb_init";
    return !canAccess(init, F_OK) || canAccess(init, R_OK | W_OK);
#endif
}

QString chooseFirebirdLockFolder(const QString& givenLock,
                                 const QString& defaultFolder,
                                 const QString& privateFolder,
                                 const std::function<bool(const QString&)>& usable)
{
    if (!givenLock.isEmpty() || usable(defaultFolder)) {
        return QString();
    }
    return privateFolder;
}

bool makePrivateFirebirdLockFolder(const QString& folder, QString* error)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    Q_UNUSED(error);
    return true;
#else
    const QByteArray path = QFile::encodeName(folder);
    const auto fail = [&](const QString& reason) {
        if (error) {
            *error = QStringLiteral("Der Sperrordner %1 für die Datenbank kann nicht verwendet werden: %2")
                         .arg(folder, reason);
        }
        return false;
    };
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return fail(systemError(errno));
    }
    // Opened without following a link: a link or file planted under this
    // name by someone else is refused rather than used.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        return fail(code == ELOOP || code == ENOTDIR ? QStringLiteral("Das ist kein Ordner.") : systemError(code));
    }
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0;
    QString reason = ok ? QString() : systemError(errno);
    if (ok && info.st_uid != ::geteuid()) {
        ok = false;
        reason = QStringLiteral("Der Ordner gehört einem anderen Benutzer.");
    }
    // mkdir's mode passes through the umask; an older folder may be wider.
    if (ok && (info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        ok = false;
        reason = systemError(errno);
    }
    ::close(fd);
    return ok ? true : fail(reason);
#endif
}

QString prepareEmbeddedEngine(const QString& defaultFolder, const QString& privateFolder, QString* error)
{
#ifdef Q_OS_WIN
    Q_UNUSED(defaultFolder);
    Q_UNUSED(privateFolder);
    Q_UNUSED(error);
    return QString();
#else
    const QString folder = chooseFirebirdLockFolder(
        qEnvironmentVariable(lockVariable), defaultFolder, privateFolder, firebirdLockFolderUsable);
    if (folder.isEmpty() || !makePrivateFirebirdLockFolder(folder, error)) {
        return QString();
    }
    qputenv(lockVariable, QFile::encodeName(folder));
    return folder;
#endif
}

void PrepareEmbeddedEngine()
{
    QString error;
    prepareEmbeddedEngine(defaultFirebirdLockFolder(), privateFirebirdLockFolder(), &error);
    if (!error.isEmpty()) {
        qWarning("%s", qUtf8Printable(error));
    }
}
