/*
 * Keeps one token bucket per address; Take refills the address's bucket from the time since its
 * last refill and spends one token when at least one is there, and it prunes full buckets once
 * more than MaxBuckets addresses are held.
 */
#include "standin/server/ConnectionRate.h"

#include <algorithm>

namespace {

// Beyond this many addresses, those with full buckets are forgotten.
constexpr qsizetype MaxBuckets = 10000;

} // namespace

double TConnectionRate::Refill(TBucket& ABucket)
{
    // restart() returns the milliseconds since the last refill, so an empty bucket holds 0 + 100 *
    // 20 / 1000 = 2 tokens after 100 ms, capped at Burst.
    ABucket.tokens = std::min(Burst, ABucket.tokens + ABucket.refilled.restart() * PerSecond / 1000);
    return ABucket.tokens;
}

bool TConnectionRate::Take(const QString& AAddress)
{
    if (FBuckets.size() > MaxBuckets) {
        for (auto it = FBuckets.begin(); it != FBuckets.end();)
            it = Refill(*it) >= Burst ? FBuckets.erase(it) : std::next(it);
    }
    auto bucket = FBuckets.find(AAddress);
    if (bucket == FBuckets.end()) {
        bucket = FBuckets.insert(AAddress, {});
        bucket->refilled.start();
    }
    if (Refill(*bucket) < 1)
        return false;
    bucket->tokens -= 1;
    return true;
}
