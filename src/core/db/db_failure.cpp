#include "db/db_failure.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "db/db_error.h"
#include "db/fb_database.h"

#include <QDir>

#include <cerrno>
#include <ibase.h>
#include <iberror.h>

namespace {

// Windows error numbers the engine passes on when it cannot open a file.
constexpr int kWinFileNotFound = 2;
constexpr int kWinPathNotFound = 3;
constexpr int kWinSharingViolation = 32;
constexpr int kWinLockViolation = 33;

DbFailure classifyIoError(const DbError& error)
{
    const DbErrorCodes& codes = error.StatusCodes();
    if (error.HasGdsCode(isc_io_open_err)) {
        if (codes.unixError == ENOENT || codes.windowsError == kWinFileNotFound
            || codes.windowsError == kWinPathNotFound) {
            return DbFailure::FileMissing;
        }
        // On Windows a file another program holds open cannot be opened at all.
        if (codes.windowsError == kWinSharingViolation || codes.windowsError == kWinLockViolation) {
            return DbFailure::FileInUse;
        }
        return DbFailure::Other;
    }
    // A read that finds fewer pages than the header promises ("File size is
    // less than expected") comes as an I/O error with the generic code.
    if (error.HasGdsCode(isc_random)) {
        return DbFailure::FileCut;
    }
    if (error.HasGdsCode(isc_io_read_err)) {
        return DbFailure::FileDamaged;
    }
    return DbFailure::Other;
}

// Without a server name a client goes to the server on this machine.
QString serverShown(const TFbDatabase& db)
{
    return db.Server().isEmpty() ? QStringLiteral("localhost") : db.Server();
}

// A local file by its path; a database on a server as server:name.
QString databaseShown(const TFbDatabase& db)
{
    if (db.Embedded()) {
        return QDir::toNativeSeparators(db.DatabaseName());
    }
    return serverShown(db) + QLatin1Char(':') + db.DatabaseName();
}

} // namespace

DbFailure ClassifyDbFailure(const DbError& error)
{
    if (error.HasGdsCode(isc_login)) {
        return DbFailure::LoginRefused;
    }
    if (error.HasGdsCode(isc_network_error)) {
        return DbFailure::ServerUnreachable;
    }
    // The embedded engine of another process holds the file.
    if (error.HasGdsCode(isc_already_opened)) {
        return DbFailure::FileInUse;
    }
    if (error.HasGdsCode(isc_io_error)) {
        return classifyIoError(error);
    }
    if (error.HasGdsCode(isc_wrong_ods)) {
        return DbFailure::FileOtherVersion;
    }
    // Pages overwritten with anything else than what they held: a wrong page
    // type, an unreadable header, or flags that read as encryption.
    if (error.HasGdsCode(isc_bad_db_format) || error.HasGdsCode(isc_db_corrupt) || error.HasGdsCode(isc_page_type_err)
        || error.HasGdsCode(isc_decrypt_error)) {
        return DbFailure::FileDamaged;
    }
    return DbFailure::Other;
}

QString DbFailureMessageKey(DbFailure failure)
{
    switch (failure) {
    case DbFailure::FileMissing:
        return QStringLiteral("msgDbFileMissing");
    case DbFailure::FileCut:
        return QStringLiteral("msgDbFileCut");
    case DbFailure::FileDamaged:
        return QStringLiteral("msgDbFileDamaged");
    case DbFailure::FileOtherVersion:
        return QStringLiteral("msgDbFileOtherVersion");
    case DbFailure::FileInUse:
        return QStringLiteral("msgDbFileInUse");
    case DbFailure::ServerUnreachable:
        return QStringLiteral("msgDbServerUnreachable");
    case DbFailure::LoginRefused:
        return QStringLiteral("msgDbLoginRefused");
    case DbFailure::Other:
        break;
    }
    return QStringLiteral("msgDbOpenFailed");
}

bool NamesServer(DbFailure failure)
{
    return failure == DbFailure::ServerUnreachable || failure == DbFailure::LoginRefused;
}

QString DescribeConnectFailure(const TAppMod& app, const TFbDatabase& db, const DbError& error)
{
    const DbFailure failure = ClassifyDbFailure(error);
    const QString named = NamesServer(failure) ? serverShown(db) : databaseShown(db);
    try {
        return FormatText(app.GetMessageText(DbFailureMessageKey(failure)), named) + QLatin1Char('\n')
               + FormatText(app.GetMessageText(QStringLiteral("msgDbErrorDetail")), error.message());
    } catch (const AppError&) {
        // A damaged message text must not hide what happened.
        return named + QStringLiteral(": ") + error.message();
    }
}
