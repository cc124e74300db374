#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

/**
 * The one exception type of the core: a German message meant for the user.
 * Database, file and format errors travel as AppError up to the operation that
 * started them, which shows message() through the user-interaction interface.
 */
class AppError : public std::exception
{
public:
    explicit AppError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {
    }

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

/**
 * The silent exception: ends an operation without a message, e.g. when the
 * user refuses a deletion in a before-delete event. Catchers that show errors
 * let it pass without showing anything.
 */
class EAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
