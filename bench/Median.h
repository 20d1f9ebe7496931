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

// The time of one run of AWork, in milliseconds.
inline double Milliseconds(const std::function<void()>& AWork)
{
    QElapsedTimer clock;
    clock.start();
    AWork();
    return clock.nsecsElapsed() / 1e6;
}

// The median time of ARounds runs of AWork, in milliseconds.
inline double MedianMilliseconds(int ARounds, const std::function<void()>& AWork)
{
    QList<double> times;
    for (int round = 0; round < ARounds; ++round)
        times << Milliseconds(AWork);
    return Median(times);
}

struct TPairedTimes
{
    double measured = 0;  // median, milliseconds
    double reference = 0; // median, milliseconds
    double ratio = 0;     // median of the rounds' ratios
};

// ARounds rounds of AWork, each followed by AReference: a round's ratio is taken against the reference of
// the same round, so a stretch in which the machine is slower for everything moves both sides of it.
// APrepare, untimed, comes before each round.
inline TPairedTimes MedianPaired(int ARounds, const std::function<void()>& AWork,
                                 const std::function<void()>& AReference,
                                 const std::function<void()>& APrepare = {})
{
    QList<double> measured, reference, ratios;
    for (int round = 0; round < ARounds; ++round) {
        if (APrepare)
            APrepare();
        measured << Milliseconds(AWork);
        reference << Milliseconds(AReference);
        ratios << measured.last() / reference.last();
    }
    return {Median(measured), Median(reference), Median(ratios)};
}
