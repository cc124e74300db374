#pragma once

#include <QString>

class TFbDatabase;

/**
 * Where and as whom a connection logs in, copied by value: for a second
 * connection to the same database, set up on another thread.
 */
struct TFbConnectionSettings
{
    QString server;
    QString databaseName;
    QString userName;
    QString password;
    QString charset;
    bool embedded = false;

    static TFbConnectionSettings Of(const TFbDatabase& db);
    /** Sets db up with these settings (the default transaction stays read-only). */
    void ApplyTo(TFbDatabase& db) const;
};
