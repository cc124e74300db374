#pragma once

#include <QString>

#include <future>

class TFbDatabase;

/**
 * One integer query (a count) run on a connection of its own on a worker
 * thread, so the caller goes on with its own connection meanwhile: the whole
 * stock's count for the progress display costs nearly a fetch of its own and
 * need not hold up the export that streams the same rows.
 */
class TBackgroundCount
{
public:
    /** Starts at once; the connection copies like's server, database, login and character set. */
    TBackgroundCount(const TFbDatabase& like, const QString& sql);
    /** Waits for the worker. */
    ~TBackgroundCount();
    TBackgroundCount(const TBackgroundCount&) = delete;
    TBackgroundCount& operator=(const TBackgroundCount&) = delete;

    /** Whether the worker has finished (with a value or a failure). */
    bool Ready() const;
    /** Waits for the value; -1 when the count failed (no connection, an error of the query). */
    int Wait();

private:
    std::future<int> m_result;
    int m_value = -1;
    bool m_taken = false;
};
