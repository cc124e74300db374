#include "db/background_count.h"

#include "db/fb_database.h"
#include "db/fb_query.h"

#include <chrono>

namespace {

int runCount(const QString& server,
             const QString& databaseName,
             const QString& userName,
             const QString& password,
             const QString& charset,
             bool embedded,
             const QString& sql)
{
    try {
        TFbDatabase db;
        db.SetServer(server);
        db.SetDatabaseName(databaseName);
        db.SetUserName(userName);
        db.SetPassword(password);
        db.SetCharset(charset);
        db.SetEmbedded(embedded);
        db.Connect();
        TFbQuery query(db, sql);
        query.Open();
        return query.Eof() || query.Fields(0).IsNull() ? -1 : query.Fields(0).AsInteger();
    } catch (const std::exception&) {
        // The caller counts on its own connection instead.
        return -1;
    }
}

} // namespace

TBackgroundCount::TBackgroundCount(const TFbDatabase& like, const QString& sql)
    : m_result(std::async(std::launch::async,
                          runCount,
                          like.Server(),
                          like.DatabaseName(),
                          like.UserName(),
                          like.Password(),
                          like.Charset(),
                          like.Embedded(),
                          sql))
{
}

TBackgroundCount::~TBackgroundCount()
{
    if (m_result.valid()) {
        m_result.wait();
    }
}

bool TBackgroundCount::Ready() const
{
    return m_taken || m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

int TBackgroundCount::Wait()
{
    if (!m_taken) {
        m_value = m_result.get();
        m_taken = true;
    }
    return m_value;
}
