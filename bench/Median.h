#pragma once

#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <functional>

// The figure every benchmark reports: the median, which one round disturbed by the machine does not move.
inline double Median(QList<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

// The median time of ARounds runs of AWork, in milliseconds.
inline double MedianMilliseconds(int ARounds, const std::function<void()>& AWork)
{
    QList<double> times;
    for (int round = 0; round < ARounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        AWork();
        times << clock.nsecsElapsed() / 1e6;
    }
    return Median(times);
}
