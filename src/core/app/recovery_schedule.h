#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

/**
 * When a recovery copy is written: once the work has rested kQuietMs after
 * its last change, and at the latest kMaxDelayMs after the first change not
 * yet in the copy, so steady typing is kept too. While busy() says a long
 * operation is still changing the work, the write waits until it ended.
 * Driven by the event loop of the thread that owns it.
 */
class RecoverySchedule
{
public:
    static constexpr int kQuietMs = 1500;
    static constexpr int kMaxDelayMs = 5000;
    static constexpr int kBusyRetryMs = 250;

    RecoverySchedule(std::function<bool()> busy, std::function<void()> due);

    /** The work changed: the write is due after the quiet time (or the longest delay). */
    void Changed();
    /** Nothing is due any more (the work was saved or dropped). */
    void Cancel();
    /** A change waits to be written. */
    bool Pending() const { return m_pending; }
    /** Other waits than kQuietMs and kMaxDelayMs (the benchmark's and the tests' pace). */
    void SetDelays(int quietMs, int maxDelayMs);

private:
    void timeout();

    std::function<bool()> m_busy;
    std::function<void()> m_due;
    QTimer m_timer;
    QElapsedTimer m_sinceFirst;
    bool m_pending = false;
    int m_quietMs = kQuietMs;
    int m_maxDelayMs = kMaxDelayMs;
};
