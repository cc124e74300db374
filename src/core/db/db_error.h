#pragma once

#include "app/app_error.h"

#include <QList>

/** What Firebird reported besides its text: error codes in order and the system's error number. */
struct DbErrorCodes
{
    QList<qint64> gds;    // every isc_arg_gds code (isc_io_error, isc_network_error, ...)
    int unixError = 0;    // errno the engine passed on (isc_arg_unix), 0 when none
    int windowsError = 0; // GetLastError() the engine passed on (isc_arg_win32), 0 when none
};

/**
 * A database failure: the message is the server's (or the client library's),
 * so the user sees what Firebird said. Derived from AppError, so whatever
 * shows errors shows this one too. The codes of Firebird's status vector come
 * along, so a caller can tell the kind of failure without reading the
 * English text (ClassifyDbFailure).
 */
class DbError : public AppError
{
public:
    explicit DbError(QString message, DbErrorCodes codes = {})
        : AppError(std::move(message))
        , m_codes(std::move(codes))
    {
    }

    const DbErrorCodes& StatusCodes() const { return m_codes; }
    bool HasGdsCode(qint64 code) const { return m_codes.gds.contains(code); }

private:
    DbErrorCodes m_codes;
};
