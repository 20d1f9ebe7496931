#pragma once

#include <QtGlobal>

// The memory that clients may make the server hold at once, over all ports: the bodies of requests being
// received and the answers not yet sent. A request that would pass it is refused (503); an answer is
// counted whatever its size, so that later requests wait for it to drain. Main thread only.
class THttpBudget
{
public:
    explicit THttpBudget(qint64 ABytes) : FBytes(ABytes) {}

    // Takes ABytes from the budget; false, taking nothing, when they do not fit.
    bool Reserve(qint64 ABytes)
    {
        if (FHeld >= FBytes || ABytes > FBytes - FHeld)
            return false;
        FHeld += ABytes;
        return true;
    }
    void Hold(qint64 ABytes) { FHeld += ABytes; }
    void Release(qint64 ABytes) { FHeld -= ABytes; }
    qint64 Held() const { return FHeld; }

private:
    qint64 FBytes;
    qint64 FHeld = 0;
};
