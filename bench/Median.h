#pragma once

#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <functional>

namespace tarnwick::bench {

// The median wall time of `rounds` runs of `work`, in milliseconds, after one run to warm caches.
inline double medianMilliseconds(int rounds, const std::function<void()> &work)
{
    work();
    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median of figures measured one by one.
inline double median(QList<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures.isEmpty() ? 0 : figures[figures.size() / 2];
}

} // namespace tarnwick::bench
