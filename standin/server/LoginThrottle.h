#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>

// Slows down password guessing, per e-mail address: each failed login holds its answer back longer
// (doubling up to a bound), and until that time has passed further attempts for the address are refused
// unchecked. A success forgets the address. Shared by all request threads; other addresses are unaffected.
class TLoginThrottle
{
public:
    // The milliseconds that an attempt for AEmail must wait before it may be checked; 0 when it may now.
    int Wait(const QString& AEmail);
    // Records a failed attempt; gives how long its answer is held back, in milliseconds.
    int Failed(const QString& AEmail);
    void Succeeded(const QString& AEmail);

    static constexpr int FirstDelayMilliseconds = 100;
    static constexpr int MaxDelayMilliseconds = 5000;

private:
    struct TAddress
    {
        int failures = 0;
        QDeadlineTimer until;
    };

    QMutex FMutex;
    QHash<QString, TAddress> FAddresses; // by lower-case address
};
