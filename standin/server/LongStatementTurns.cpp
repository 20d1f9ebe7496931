#include "standin/server/LongStatementTurns.h"

#include <QElapsedTimer>
#include <QThreadPool>

void TLongStatementTurns::SetWorkers(QThreadPool* AWorkers)
{
    const QMutexLocker lock(&FMutex);
    FWorkers = AWorkers;
}

qint64 TLongStatementTurns::Take()
{
    QElapsedTimer waiting;
    waiting.start();
    QMutexLocker lock(&FMutex);
    const quint64 ticket = FNextTicket++;
    if (ticket >= FGiven + FTurns) {
        if (FWorkers)
            FWorkers->releaseThread();
        while (ticket >= FGiven + FTurns)
            FFree.wait(&FMutex);
        if (FWorkers)
            FWorkers->reserveThread();
    }
    return waiting.elapsed();
}

void TLongStatementTurns::Give()
{
    const QMutexLocker lock(&FMutex);
    ++FGiven;
    FFree.wakeAll();
}
