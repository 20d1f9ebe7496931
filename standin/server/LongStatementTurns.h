#pragma once

#include <QMutex>
#include <QWaitCondition>

class QThreadPool;

// The processor time of statements that run long: they take turns, a few at a time and in the order they
// asked, so that short requests keep the rest of the processor however many long ones run. While a
// statement waits for its turn, its thread counts as free in the pool of the request threads. Shared by
// all request threads.
class TLongStatementTurns
{
public:
    explicit TLongStatementTurns(int ATurns) : FTurns(quint64(ATurns)) {}

    void SetWorkers(QThreadPool* AWorkers);
    // Waits for a turn; gives how long it waited, in milliseconds.
    qint64 Take();
    void Give();

private:
    const quint64 FTurns;
    QThreadPool* FWorkers = nullptr;
    QMutex FMutex;
    QWaitCondition FFree;
    quint64 FNextTicket = 0; // tickets are handed out in order; one below FGiven + FTurns may run
    quint64 FGiven = 0;
};
