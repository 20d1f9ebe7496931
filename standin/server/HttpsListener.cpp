#include "standin/server/HttpsListener.h"

#include <QSslSocket>

THttpsListener::THttpsListener(const QSslConfiguration& ATls, const THttpLimits& ALimits,
                               THttpConnection::TRequestHandler AHandler, int AMaxConnections)
    : FTls(ATls), FLimits(ALimits), FHandler(std::move(AHandler)), FMaxConnections(AMaxConnections)
{
}

void THttpsListener::incomingConnection(qintptr ADescriptor)
{
    auto* socket = new QSslSocket;
    if (!socket->setSocketDescriptor(ADescriptor)) {
        delete socket;
        return;
    }
    if (FConnections.size() >= FMaxConnections)
        MakeRoom();
    socket->setSslConfiguration(FTls);
    const quint64 id = FNextId++;
    auto* connection = new THttpConnection(socket, id, FLimits, FHandler, this);
    connection->OnClosed = [this, connection](quint64 AId) {
        FConnections.remove(AId);
        connection->deleteLater();
    };
    FConnections.insert(id, connection);
    socket->startServerEncryption();
}

void THttpsListener::MakeRoom()
{
    THttpConnection* oldest = nullptr;
    for (THttpConnection* connection : std::as_const(FConnections)) {
        if (!connection->IsBusy() && (!oldest || connection->IdleMilliseconds() > oldest->IdleMilliseconds()))
            oldest = connection;
    }
    if (oldest)
        oldest->Close();
}

void THttpsListener::Reply(quint64 AConnectionId, const THttpResponse& AResponse)
{
    if (THttpConnection* connection = FConnections.value(AConnectionId))
        connection->Reply(AResponse);
}
