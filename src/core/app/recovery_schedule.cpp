/*
 * Debounces change notices with one single-shot timer. Each Changed restarts it for the quiet
 * time, cut to what is left of the longest delay. Timeout then calls due, or retries while busy.
 */
#include "app/recovery_schedule.h"

#include <algorithm>

RecoverySchedule::RecoverySchedule(std::function<bool()> busy, std::function<void()> due)
    : m_busy(std::move(busy))
    , m_due(std::move(due))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { timeout(); });
}

void RecoverySchedule::Changed()
{
    if (!m_pending) {
        m_pending = true;
        m_sinceFirst.start();
    }
    // With 1500 and 5000, a change 4200 ms after the first gives left = 800, so the timer runs 800
    // ms. Past 5000, it fires at 0.
    const qint64 left = m_maxDelayMs - m_sinceFirst.elapsed();
    m_timer.start(static_cast<int>(std::clamp<qint64>(left, 0, m_quietMs)));
}

void RecoverySchedule::Cancel()
{
    m_pending = false;
    m_timer.stop();
}

void RecoverySchedule::SetDelays(int quietMs, int maxDelayMs)
{
    m_quietMs = quietMs;
    m_maxDelayMs = maxDelayMs;
}

void RecoverySchedule::timeout()
{
    if (!m_pending) {
        return;
    }
    if (m_busy && m_busy()) {
        m_timer.start(kBusyRetryMs);
        return;
    }
    m_pending = false;
    m_due();
}
