#pragma once

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <vector>

// Small helpers the benchmarks share for their figures.

inline double ms(qint64 nsecs)
{
    return static_cast<double>(nsecs) / 1e6;
}

inline double ms(const QElapsedTimer& t)
{
    return ms(t.nsecsElapsed());
}

/** The middle value (the upper one of an even count); rounds of a run are compared by it. */
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/** Processes events until the event loop would first wait for new ones: a window is then shown and idle. */
inline void runUntilIdle()
{
    QEventLoop loop;
    QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, &QEventLoop::quit);
    loop.exec();
}
