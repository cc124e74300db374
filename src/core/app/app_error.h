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
