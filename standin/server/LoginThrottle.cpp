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

int TLoginThrottle::PairDelay(TGuesses& AGuesses)
{
    if (AGuesses.forgotten.hasExpired())
        AGuesses.failures = 0;
    AGuesses.failures = std::min(AGuesses.failures + 1, 30);
    const int delay = int(
        std::min<qint64>(qint64(FirstDelayMilliseconds) << (AGuesses.failures - 1), MaxDelayMilliseconds));
    AGuesses.until.setRemainingTime(delay);
    AGuesses.forgotten.setRemainingTime(PairMemoryMilliseconds);
    return delay;
}

int TLoginThrottle::AddressDelay(TGuesses& AGuesses)
{
    if (AGuesses.forgotten.hasExpired()) {
        AGuesses.failures = 0;
        AGuesses.forgotten.setRemainingTime(AddressWindowMilliseconds);
    }
    AGuesses.failures = std::min(AGuesses.failures + 1, FreeFailuresPerMinute + 1);
    const int delay = AGuesses.failures > FreeFailuresPerMinute ? MaxDelayMilliseconds : 0;
    AGuesses.until.setRemainingTime(delay);
    return delay;
}

void TLoginThrottle::Prune(QHash<QString, TGuesses>& AGuesses)
{
    if (AGuesses.size() <= MaxEntries)
        return;
    for (auto it = AGuesses.begin(); it != AGuesses.end();)
        it = it->forgotten.hasExpired() || it->until.hasExpired() ? AGuesses.erase(it) : std::next(it);
}

int TLoginThrottle::Wait(const QString& AAddress, const QString& AEmail)
{
    const QMutexLocker lock(&FMutex);
    qint64 wait = 0;
    if (const auto pair = FPairs.constFind(PairKey(AAddress, AEmail)); pair != FPairs.constEnd())
        wait = std::max(wait, pair->until.remainingTime());
    if (const auto address = FAddresses.constFind(AAddress); address != FAddresses.constEnd())
        wait = std::max(wait, address->until.remainingTime());
    return int(wait);
}

int TLoginThrottle::Failed(const QString& AAddress, const QString& AEmail)
{
    const QMutexLocker lock(&FMutex);
    Prune(FPairs);
    Prune(FAddresses);
    const int pair = PairDelay(FPairs[PairKey(AAddress, AEmail)]);
    const int address = AddressDelay(FAddresses[AAddress]);
    return std::max(pair, address);
}

void TLoginThrottle::Succeeded(const QString& AAddress, const QString& AEmail)
{
    const QMutexLocker lock(&FMutex);
    FPairs.remove(PairKey(AAddress, AEmail));
}
