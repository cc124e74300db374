/*
 * Runs one integer query on a worker thread through std::async, on a connection built from
 * settings copied out of the caller's database. Wait hands the value back and caches it, and Ready
 * polls without blocking. The destructor waits, so the worker never outlives the object.
 */
#include "db/background_count.h"

#include "db/connection_settings.h"
#include "db/fb_database.h"
#include "db/fb_query.h"

#include <chrono>

#ifdef __linux__
#include <pthread.h>
#endif

namespace {

int runCount(const TFbConnectionSettings& settings, const QString& sql)
{
#ifdef __linux__
    // Named for profilers and debuggers.
    pthread_setname_np(pthread_self(), "stock-count");
#endif
    try {
        TFbDatabase db;
        settings.ApplyTo(db);
        db.Connect();
        TFbQuery query(db, sql);
        query.Open();
        // An empty result or a NULL first column also gives -1.
        return query.Eof() || query.Fields(0).IsNull() ? -1 : query.Fields(0).AsInteger();
    } catch (const std::exception&) {
        // The caller counts on its own connection instead.
        return -1;
    }
}

} // namespace

TBackgroundCount::TBackgroundCount(const TFbDatabase& like, const QString& sql)
    : m_result(std::async(std::launch::async, runCount, TFbConnectionSettings::Of(like), sql))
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
    // m_taken is checked first because after get() the future is no longer valid and must not be
    // waited on.
    return m_taken || m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

int TBackgroundCount::Wait()
{
    if (!m_taken) {
        // get() may be called only once, so the value is kept for every later call.
        m_value = m_result.get();
        m_taken = true;
    }
    return m_value;
}
