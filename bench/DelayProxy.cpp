/*
 * A loopback TCP relay. For each accepted client it opens a socket to the target port and relays
 * bytes both ways through two queued TLines. Each piece is stamped with a due time on one shared
 * clock and written when due, and a single-shot timer wakes the line for the next piece. Counts
 * are shared with the caller's thread under a mutex. TDelayProxy creates and deletes the relay
 * inside FContext in FThread with blocking calls, so every socket and timer of the relay lives in
 * that thread.
 */
#include "bench/DelayProxy.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>

class TDelayProxy::TRelay : public QTcpServer
{
public:
    TRelay(int ATargetPort, int ADelayMilliseconds) : FTargetPort(ATargetPort), FDelay(ADelayMilliseconds)
    {
        FClock.start();
        connect(this, &QTcpServer::newConnection, this, &TRelay::Accept);
    }

    TCounts TakeCounts()
    {
        const QMutexLocker lock(&FCountsLock);
        // Reads and zeroes the counts in one locked step, so nothing counted between two calls is
        // lost or counted twice.
        return std::exchange(FCounts, {});
    }

private:
    // One direction of one connection: what arrived, each piece with the moment it may pass on.
    struct TLine
    {
        // QPointer turns null when the socket is deleted, so a line never writes to a socket that
        // is gone.
        QPointer<QTcpSocket> to;
        std::deque<std::pair<qint64, QByteArray>> pieces;
        QTimer timer;
        bool closeWhenPassed = false; // the other side has gone
    };

    void Accept()
    {
        while (QTcpSocket* client = nextPendingConnection()) {
            // The server-side socket is a child of the client socket, so deleting the client
            // deletes it too.
            auto* server = new QTcpSocket(client);
            auto* up = new TLine;
            up->to = server;
            auto* down = new TLine;
            down->to = client;
            // The lines are not QObjects; they are freed with the client, and their timers'
            // connections use the client as context, so those connections end with it.
            connect(client, &QObject::destroyed, [up, down] {
                delete up;
                delete down;
            });
            for (TLine* line : {up, down}) {
                line->timer.setSingleShot(true);
                connect(&line->timer, &QTimer::timeout, client, [this, line] { PassDue(*line); });
            }
            // Shared because both readyRead handlers copy it.
            auto answered = std::make_shared<bool>(true); // a new connection's first bytes begin a turn
            {
                const QMutexLocker lock(&FCountsLock);
                ++FCounts.connections;
            }
            // The first bytes upstream wait an extra delay to model the handshake: with D = 50 and
            // acceptance at t = 1000, nothing passes before 1100.
            const qint64 handshakeUntil = FClock.elapsed() + 2 * FDelay;
            connect(client, &QTcpSocket::readyRead, server, [=, this] {
                // Only the first read after an answer starts a turn; further reads before the
                // server answers belong to the same turn.
                if (std::exchange(*answered, false))
                    CountTurn();
                Hold(*up, client->readAll(), handshakeUntil);
            });
            connect(server, &QTcpSocket::readyRead, client, [=, this] {
                *answered = true;
                Hold(*down, server->readAll(), 0);
            });
            // Bytes held while the server socket was still connecting pass once it connects.
            connect(server, &QTcpSocket::connected, client, [=, this] { PassDue(*up); });
            connect(server, &QTcpSocket::disconnected, client, [=, this] {
                // The server's close reaches the client only after everything the server sent has
                // passed.
                down->closeWhenPassed = true;
                PassDue(*down);
            });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            server->connectToHost(QHostAddress::LocalHost, quint16(FTargetPort));
        }
    }

    void Hold(TLine& ALine, QByteArray ABytes, qint64 ANotBefore)
    {
        // Due is now + D, or the floor if that is later: with D = 50 and a floor of 1100, a piece
        // at 1030 is due at 1100 and a piece at 1200 is due at 1250. Due times therefore never
        // decrease along a line, so one timer on the front piece covers the rest.
        const qint64 due = std::max(FClock.elapsed() + FDelay, ANotBefore);
        ALine.pieces.emplace_back(due, std::move(ABytes));
        if (!ALine.timer.isActive())
            PassDue(ALine);
    }

    void PassDue(TLine& ALine)
    {
        // Stops while the target is not connected; the pieces stay queued until PassDue runs
        // again.
        while (!ALine.pieces.empty() && ALine.to && ALine.to->state() == QAbstractSocket::ConnectedState) {
            const qint64 wait = ALine.pieces.front().first - FClock.elapsed();
            if (wait > 0) {
                ALine.timer.start(int(wait));
                return;
            }
            ALine.to->write(ALine.pieces.front().second);
            ALine.pieces.pop_front();
        }
        if (ALine.pieces.empty() && ALine.closeWhenPassed && ALine.to)
            ALine.to->disconnectFromHost();
    }

    void CountTurn()
    {
        const qint64 now = FClock.elapsed();
        // A turn within max(D/2, 1) ms of the last counted turn merges into it. FLastTurn moves
        // only when a turn is counted, so with D = 50 and turns at 100, 120 and 130, the turn at
        // 120 merges and the turn at 130 counts. FLastTurn is used only in the relay's thread, so
        // it needs no lock.
        if (FLastTurn >= 0 && now - FLastTurn <= std::max(FDelay / 2, 1))
            return;
        FLastTurn = now;
        const QMutexLocker lock(&FCountsLock);
        ++FCounts.roundTrips;
    }

    int FTargetPort;
    int FDelay;
    QElapsedTimer FClock;
    qint64 FLastTurn = -1;
    QMutex FCountsLock;
    TCounts FCounts;
};

TDelayProxy::TDelayProxy(int ATargetPort, int ADelayMilliseconds)
{
    FContext.moveToThread(&FThread);
    FThread.start();
    // Blocking, so the lambda's reference captures stay valid and FPort is set when the
    // constructor returns.
    QMetaObject::invokeMethod(
        &FContext,
        [&] {
            FRelay = new TRelay(ATargetPort, ADelayMilliseconds);
            // QTcpServer::listen with no port picks a free one.
            FRelay->listen(QHostAddress::LocalHost);
            FPort = FRelay->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

TDelayProxy::~TDelayProxy()
{
    // The relay is deleted in its own thread, where its sockets and timers live, before that
    // thread stops.
    QMetaObject::invokeMethod(
        &FContext, [this] { delete FRelay; }, Qt::BlockingQueuedConnection);
    FThread.quit();
    FThread.wait();
}

TDelayProxy::TCounts TDelayProxy::TakeCounts()
{
    // Called from the owner's thread; the state it reads is guarded by the relay's mutex.
    return FRelay->TakeCounts();
}
