#include "standin/server/LoginThrottle.h"

namespace {

// Beyond this many entries, those whose failures are forgotten go.
constexpr qsizetype MaxEntries = 10000;
// The failures of an address and e-mail count for an hour after the last one.
constexpr qint64 PairMemoryMilliseconds = 60 * 60 * 1000;
// Those of an address as a whole, within a minute.
constexpr qint64 AddressWindowMilliseconds = 60 * 1000;

} // namespace

QString TLoginThrottle::PairKey(const QString& AAddress, const QString& AEmail)
{
    return AAddress + QLatin1Char(' ') + AEmail.toLower();
}

int TLoginThrottle::PairDelay(TGuesses& AGuesses, qint64 ANow)
{
    if (ANow >= AGuesses.forgotten)
        AGuesses.failures = 0;
    AGuesses.failures = std::min(AGuesses.failures + 1, 30);
    const int delay = int(
        std::min<qint64>(qint64(FirstDelayMilliseconds) << (AGuesses.failures - 1), MaxDelayMilliseconds));
    AGuesses.until = ANow + delay;
    AGuesses.forgotten = ANow + PairMemoryMilliseconds;
    return delay;
}

int TLoginThrottle::AddressDelay(TGuesses& AGuesses, qint64 ANow)
{
    if (ANow >= AGuesses.forgotten) {
        AGuesses.failures = 0;
        AGuesses.forgotten = ANow + AddressWindowMilliseconds;
    }
    AGuesses.failures = std::min(AGuesses.failures + 1, FreeFailuresPerMinute + 1);
    const int delay = AGuesses.failures > FreeFailuresPerMinute ? MaxDelayMilliseconds : 0;
    AGuesses.until = ANow + delay;
    return delay;
}

void TLoginThrottle::Prune(QHash<QString, TGuesses>& AGuesses, qint64 ANow)
{
    if (AGuesses.size() <= MaxEntries)
        return;
    for (auto it = AGuesses.begin(); it != AGuesses.end();)
        it = ANow >= it->forgotten || ANow >= it->until ? AGuesses.erase(it) : std::next(it);
}

int TLoginThrottle::Wait(const QString& AAddress, const QString& AEmail)
{
    const QMutexLocker lock(&FMutex);
    const qint64 now = FClock();
    qint64 until = now;
    if (const auto pair = FPairs.constFind(PairKey(AAddress, AEmail)); pair != FPairs.constEnd())
        until = std::max(until, pair->until);
    if (const auto address = FAddresses.constFind(AAddress); address != FAddresses.constEnd())
        until = std::max(until, address->until);
    return int(until - now);
}

int TLoginThrottle::Failed(const QString& AAddress, const QString& AEmail)
{
    const QMutexLocker lock(&FMutex);
    const qint64 now = FClock();
    Prune(FPairs, now);
    Prune(FAddresses, now);
    const int pair = PairDelay(FPairs[PairKey(AAddress, AEmail)], now);
    const int address = AddressDelay(FAddresses[AAddress], now);
    return std::max(pair, address);
}

void TLoginThrottle::Succeeded(const QString& AAddress, const QString& AEmail)
{
    const QMutexLocker lock(&FMutex);
    FPairs.remove(PairKey(AAddress, AEmail));
}
