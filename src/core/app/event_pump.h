#pragma once

#include <QElapsedTimer>
#include <QEventLoop>

/**
 * Lets pending events through during long work on the window's thread, at
 * most every kIntervalMs: often enough that the window repaints and a
 * Cancel click arrives, seldom enough that the work is not slowed by it.
 */
class EventPump
{
public:
    static constexpr qint64 kIntervalMs = 30;

    explicit EventPump(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents)
        : m_flags(flags)
    {
    }

    /** Whether the interval has passed (or events were never let through since Reset). */
    bool Due() const { return !m_since.isValid() || m_since.elapsed() >= kIntervalMs; }
    /** Lets events through when Due; true when it did. */
    bool Pump();
    /** Lets events through now, and the interval starts anew. */
    void PumpNow();
    /** The next Pump lets events through at once. */
    void Reset() { m_since.invalidate(); }
    /** The interval starts now, without letting events through. */
    void Restart() { m_since.start(); }

private:
    QElapsedTimer m_since;
    QEventLoop::ProcessEventsFlags m_flags;
};
