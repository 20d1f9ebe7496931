/*
 * A bounded queue between one writing worker and one reading connection, all of its state under
 * one mutex. Write waits on FRoom while a mebibyte or more is queued, and Take drains the queue
 * and wakes it. FNotify tells the reader about the first piece after it emptied the queue. After
 * Abandon, every Write fails.
 */
#include "standin/server/HttpBodyStream.h"

#include "standin/server/WaitingWorker.h"

#include <QDeadlineTimer>

bool THttpBodyStream::Write(QByteArray APiece, int AWaitMilliseconds)
{
    QMutexLocker lock(&FMutex);
    // One deadline covers every wait, so a wakeup that frees no room does not extend it.
    const QDeadlineTimer deadline(AWaitMilliseconds);
    // The bound is checked before adding, so a queue one byte short of it still takes a whole
    // piece.
    if (!FAbandoned && FQueued >= MaxQueuedBytes) {
        const TWaitingWorker freed(FWorkers);
        while (!FAbandoned && FQueued >= MaxQueuedBytes) {
            if (!FRoom.wait(&FMutex, deadline))
                return false;
        }
    }
    if (FAbandoned)
        return false;
    FQueued += APiece.size();
    FPieces.enqueue(std::move(APiece));
    // Called under the lock: once the reader has abandoned the stream (under the same lock) the object it
    // notifies may be gone.
    if (FReaderWaiting && FNotify) {
        // Cleared so that only the first piece after an empty queue notifies.
        FReaderWaiting = false;
        FNotify();
    }
    return true;
}

void THttpBodyStream::End(bool AComplete)
{
    QMutexLocker lock(&FMutex);
    FEnded = true;
    FComplete = AComplete;
    // Notifies even when the reader is not waiting, so it learns of the end.
    if (!FAbandoned && FNotify)
        FNotify();
}

void THttpBodyStream::SetWorkers(QThreadPool* AWorkers)
{
    QMutexLocker lock(&FMutex);
    FWorkers = AWorkers;
}

void THttpBodyStream::SetNotify(TNotify ANotify)
{
    QMutexLocker lock(&FMutex);
    FNotify = std::move(ANotify);
}

THttpBodyStream::TTaken THttpBodyStream::Take(qsizetype AMaxBytes)
{
    QMutexLocker lock(&FMutex);
    TTaken taken;
    // Whole pieces only: with AMaxBytes 256 KiB and pieces of 200 KiB, two are taken, 400 KiB.
    while (!FPieces.isEmpty() && taken.bytes.size() < AMaxBytes) {
        QByteArray piece = FPieces.dequeue();
        FQueued -= piece.size();
        if (taken.bytes.isEmpty())
            taken.bytes = std::move(piece);
        else
            taken.bytes += piece;
    }
    FReaderWaiting = FPieces.isEmpty();
    taken.ended = FEnded && FPieces.isEmpty();
    taken.complete = taken.ended && FComplete;
    FRoom.wakeAll();
    return taken;
}

void THttpBodyStream::Abandon()
{
    QMutexLocker lock(&FMutex);
    FAbandoned = true;
    FNotify = nullptr;
    FPieces.clear();
    FQueued = 0;
    FRoom.wakeAll();
}
