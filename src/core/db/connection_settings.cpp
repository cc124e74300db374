/*
 * Copies the six login settings of a database into a plain value and sets them on another database
 * object, so a second connection can be set up like the first.
 */
#include "db/connection_settings.h"

#include "db/fb_database.h"

TFbConnectionSettings TFbConnectionSettings::Of(const TFbDatabase& db)
{
    return {db.Server(), db.DatabaseName(), db.UserName(), db.Password(), db.Charset(), db.Embedded()};
}

void TFbConnectionSettings::ApplyTo(TFbDatabase& db) const
{
    db.SetServer(server);
    db.SetDatabaseName(databaseName);
    db.SetUserName(userName);
    db.SetPassword(password);
    db.SetCharset(charset);
    db.SetEmbedded(embedded);
}
