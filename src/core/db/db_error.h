#pragma once

#include "app/app_error.h"

/**
 * A database failure: the message is the server's (or the client library's),
 * so the user sees what Firebird said. Derived from AppError, so whatever
 * shows errors shows this one too.
 */
class DbError : public AppError
{
public:
    explicit DbError(QString message, int sqlCode = 0)
        : AppError(std::move(message))
        , m_sqlCode(sqlCode)
    {
    }

    /** The SQL error code when the server gave one (e.g. -902 for a failed attachment), else 0. */
    int SqlCode() const { return m_sqlCode; }

private:
    int m_sqlCode;
};
