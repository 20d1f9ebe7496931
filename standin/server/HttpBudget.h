#pragma once

#include <QHash>
#include <QString>

// The memory that clients may make the server hold at once, over all ports: the requests being received
// (heads and bodies, counted as their bytes arrive) and the answers not yet sent. Each owner (an address, or
// the account a large body's credentials name) may hold a share of it, so that one of them cannot take it
// from the others. A request that would pass either bound is refused (503); an answer is counted whatever
// its size, so that later requests wait for it to drain. Main thread only.
class THttpBudget
{
public:
    explicit THttpBudget(qint64 ABytes) : FBytes(ABytes) {}

    // Takes ABytes for AOwner; false, taking nothing, when they pass the whole or the owner's share.
    bool Reserve(const QString& AOwner, qint64 ABytes)
    {
        const qint64 owners = FByOwner.value(AOwner);
        if (FHeld >= FBytes || ABytes > FBytes - FHeld || ABytes > OwnerBytes() - owners)
            return false;
        Hold(AOwner, ABytes);
        return true;
    }
    void Hold(const QString& AOwner, qint64 ABytes)
    {
        if (ABytes == 0)
            return;
        FHeld += ABytes;
        FByOwner[AOwner] += ABytes;
    }
    void Release(const QString& AOwner, qint64 ABytes)
    {
        if (ABytes == 0)
            return;
        FHeld -= ABytes;
        if (const auto owner = FByOwner.find(AOwner); owner != FByOwner.end() && (*owner -= ABytes) <= 0)
            FByOwner.erase(owner);
    }
    qint64 Held() const { return FHeld; }
    // The most one owner may hold.
    qint64 OwnerBytes() const { return FBytes / OwnerShares; }

    static constexpr int OwnerShares = 4;

private:
    qint64 FBytes;
    qint64 FHeld = 0;
    QHash<QString, qint64> FByOwner;
};
