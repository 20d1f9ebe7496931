#pragma once

#include "util/SteadyClock.h"

#include <QHash>
#include <QMutex>

// Slows down password guessing per client address. Each failed login from an address for an e-mail holds
// its answer back longer (doubling up to a bound), and until that time has passed further attempts from
// the address for that e-mail are refused unchecked; a success forgets them. An address that fails more
// than a few times a minute over any e-mails (one password tried on many accounts) is held back as a
// whole, each further failure for the longest time. Another address is never held back by someone else's
// guesses. Shared by all request threads.
class TLoginThrottle
{
public:
    explicit TLoginThrottle(TSteadyClock AClock = SteadyMilliseconds) : FClock(std::move(AClock)) {}

    // The milliseconds that an attempt from AAddress for AEmail must wait before it may be checked; 0 when
    // it may now.
    int Wait(const QString& AAddress, const QString& AEmail);
    // Records a failed attempt; gives how long its answer is held back, in milliseconds.
    int Failed(const QString& AAddress, const QString& AEmail);
    void Succeeded(const QString& AAddress, const QString& AEmail);

    static constexpr int FirstDelayMilliseconds = 100;
    static constexpr int MaxDelayMilliseconds = 5000;

private:
    // How many failures of an address within a minute pass before the address as a whole is held back.
    static constexpr int FreeFailuresPerMinute = 20;

    struct TGuesses
    {
        int failures = 0;
        qint64 until = 0;     // by the clock: the end of the hold
        qint64 forgotten = 0; // when the failures no longer count
    };

    static QString PairKey(const QString& AAddress, const QString& AEmail);
    // Counts a failure of an address and e-mail: the hold doubles with each one.
    static int PairDelay(TGuesses& AGuesses, qint64 ANow);
    // Counts a failure of an address: no hold for the first few within a minute, the longest after them.
    static int AddressDelay(TGuesses& AGuesses, qint64 ANow);
    // Beyond a bound, entries whose failures are forgotten go.
    static void Prune(QHash<QString, TGuesses>& AGuesses, qint64 ANow);

    const TSteadyClock FClock;
    QMutex FMutex;
    QHash<QString, TGuesses> FPairs;     // by address and lower-case e-mail
    QHash<QString, TGuesses> FAddresses; // by address
};
