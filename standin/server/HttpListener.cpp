#include "standin/server/HttpListener.h"

#include "standin/server/HttpBodyStream.h"

#include <QSslSocket>
#include <QTimer>

THttpListener::THttpListener(std::optional<QSslConfiguration> ATls, const THttpLimits& ALimits,
                             THttpHandlers AHandlers, int AMaxConnections, THttpBudget& ABudget)
    : FTls(std::move(ATls)), FLimits(ALimits), FHandlers(std::move(AHandlers)),
      FMaxConnections(AMaxConnections), FBudget(ABudget)
{
    // Out of descriptors, the port pauses accepting; it tries again shortly instead of staying shut.
    connect(this, &QTcpServer::acceptError, this,
            [this] { QTimer::singleShot(100, this, &QTcpServer::resumeAccepting); });
}

void THttpListener::incomingConnection(qintptr ADescriptor)
{
    auto* socket = new QSslSocket;
    if (!socket->setSocketDescriptor(ADescriptor)) {
        delete socket;
        return;
    }
    const QString peer = socket->peerAddress().toString();
    if (!Admits(peer)) {
        socket->abort();
        delete socket;
        return;
    }
    if (FTls)
        socket->setSslConfiguration(*FTls);
    const quint64 id = FNextId++;
    auto* connection = new THttpConnection(socket, id, FLimits, FHandlers, FBudget, this);
    connection->OnClosed = [this, connection](quint64 AId) {
        FConnections.remove(AId);
        if (--FByAddress[connection->Peer()] <= 0)
            FByAddress.remove(connection->Peer());
        connection->deleteLater();
    };
    FConnections.insert(id, connection);
    ++FByAddress[peer];
    if (FTls)
        socket->startServerEncryption();
}

bool THttpListener::Admits(const QString& APeer)
{
    const int held = FByAddress.value(APeer);
    // Each connection may cost a handshake: an address that holds a few opens more at a bounded rate.
    if (held >= MinConnectionsPerAddress && !FRate.Take(APeer))
        return false;
    // At its share, an address makes room only among its own idle connections: closing its busy ones (held
    // refusals, unfinished requests) for new ones would let it make the server shake hands as fast as it
    // can connect.
    if (held >= MaxConnectionsPerAddress())
        return MakeRoom(APeer);
    return FConnections.size() < FMaxConnections || MakeRoom({});
}

int THttpListener::MaxConnectionsPerAddress() const
{
    return std::max(MinConnectionsPerAddress, FMaxConnections / AddressShares);
}

bool THttpListener::MakeRoom(const QString& APeer)
{
    THttpConnection* oldest = nullptr;
    for (THttpConnection* connection : std::as_const(FConnections)) {
        const bool closable =
            APeer.isEmpty() ? connection->MayClose() : connection->Peer() == APeer && connection->IsIdle();
        if (closable && (!oldest || connection->IdleMilliseconds() > oldest->IdleMilliseconds()))
            oldest = connection;
    }
    if (oldest)
        oldest->Close();
    return oldest != nullptr;
}

void THttpListener::Reply(quint64 AConnectionId, const THttpResponse& AResponse)
{
    if (THttpConnection* connection = FConnections.value(AConnectionId))
        connection->Reply(AResponse);
    else if (AResponse.bodyStream)
        AResponse.bodyStream->Abandon(); // the worker stops writing for nobody
}
