#include "standin/server/LongStatementTurns.h"

#include "standin/server/WaitingWorker.h"

#include <QElapsedTimer>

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
        const TWaitingWorker freed(FWorkers);
        while (ticket >= FGiven + FTurns)
            FFree.wait(&FMutex);
    }
    return waiting.elapsed();
}

void TLongStatementTurns::Give()
{
    const QMutexLocker lock(&FMutex);
    ++FGiven;
    FFree.wakeAll();
}
