#include "standin/server/LoginThrottle.h"

namespace {

// Beyond this many addresses, those whose delay is over are forgotten.
constexpr qsizetype MaxAddresses = 10000;

} // namespace

int TLoginThrottle::Wait(const QString& AEmail)
{
    const QMutexLocker lock(&FMutex);
    const auto it = FAddresses.constFind(AEmail.toLower());
    return it == FAddresses.constEnd() ? 0 : int(it->until.remainingTime());
}

int TLoginThrottle::Failed(const QString& AEmail)
{
    const QMutexLocker lock(&FMutex);
    if (FAddresses.size() > MaxAddresses) {
        for (auto it = FAddresses.begin(); it != FAddresses.end();)
            it = it->until.hasExpired() ? FAddresses.erase(it) : std::next(it);
    }
    TAddress& address = FAddresses[AEmail.toLower()];
    address.failures = std::min(address.failures + 1, 30);
    const int delay =
        int(std::min<qint64>(qint64(FirstDelayMilliseconds) << (address.failures - 1), MaxDelayMilliseconds));
    address.until.setRemainingTime(delay);
    return delay;
}

void TLoginThrottle::Succeeded(const QString& AEmail)
{
    const QMutexLocker lock(&FMutex);
    FAddresses.remove(AEmail.toLower());
}
