#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

// How fast one address may open connections: a bucket of tokens per address, refilled at a steady rate, so
// that a burst of connections costs the server a bounded number of handshakes a second. Main thread only.
class TConnectionRate
{
public:
    // Takes a token of AAddress; false, taking nothing, when it has none left.
    bool Take(const QString& AAddress);

    static constexpr double PerSecond = 20;
    static constexpr double Burst = 20;

private:
    struct TBucket
    {
        double tokens = Burst;
        QElapsedTimer refilled;
    };

    // Tokens of a bucket now.
    static double Refill(TBucket& ABucket);

    QHash<QString, TBucket> FBuckets;
};
