#pragma once

#include <QThreadPool>

// While a worker thread waits for something outside its pool (a reader, a turn), it counts as free there,
// so that the waits of some clients do not hold the threads that others need. Without a pool, nothing.
class TWaitingWorker
{
public:
    explicit TWaitingWorker(QThreadPool* APool) : FPool(APool)
    {
        if (FPool)
            FPool->releaseThread();
    }
    ~TWaitingWorker()
    {
        if (FPool)
            FPool->reserveThread();
    }
    TWaitingWorker(const TWaitingWorker&) = delete;
    TWaitingWorker& operator=(const TWaitingWorker&) = delete;

private:
    QThreadPool* FPool;
};
