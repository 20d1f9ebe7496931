#pragma once

#include <QByteArray>
#include <QMutex>
#include <QQueue>
#include <QWaitCondition>
#include <functional>

class QThreadPool;

// The body of an answer that a worker thread writes while the connection sends it: pieces go in as the
// worker makes them and out as the socket takes them. The worker waits while much is queued, so that a slow
// reader holds the server to a bounded amount, and learns when nobody reads any more.
class THttpBodyStream
{
public:
    // Called, from the writing thread, when the reader has something new to take after having taken all.
    using TNotify = std::function<void()>;

    struct TTaken
    {
        QByteArray bytes;
        bool ended = false;    // nothing more will come
        bool complete = false; // and the body is whole; an ended body that is not must be cut off
    };

    // Writer: false (taking nothing) once the reader is gone or has not taken anything for AWaitMilliseconds.
    bool Write(QByteArray APiece, int AWaitMilliseconds = MaxWaitMilliseconds);
    // Writer: no more pieces; the body is whole or, when not AComplete, broken off.
    void End(bool AComplete);
    // Writer: while it waits for the reader, its thread counts as free in that pool, so that readers who
    // take nothing do not hold the threads that other clients need.
    void SetWorkers(QThreadPool* AWorkers);

    // Reader: set once before taking.
    void SetNotify(TNotify ANotify);
    // Reader: what is queued, at most about AMaxBytes.
    TTaken Take(qsizetype AMaxBytes);
    // Reader: gone; the writer stops at its next write.
    void Abandon();

    // How much may wait for the reader before the writer waits.
    static constexpr qsizetype MaxQueuedBytes = 1024 * 1024;
    static constexpr int MaxWaitMilliseconds = 30000;

private:
    QMutex FMutex;
    QWaitCondition FRoom;
    QQueue<QByteArray> FPieces;
    qsizetype FQueued = 0;
    TNotify FNotify;
    QThreadPool* FWorkers = nullptr;
    bool FEnded = false;
    bool FComplete = false;
    bool FAbandoned = false;
    bool FReaderWaiting = true; // the reader took all there was: the next piece must wake it
};
