#include "tests/testsupport/HoldingRelay.h"

#include <QTcpSocket>

THoldingRelay::THoldingRelay(int ATargetPort) : FTargetPort(ATargetPort)
{
    connect(this, &QTcpServer::newConnection, this, &THoldingRelay::Relay);
    listen(QHostAddress::LocalHost);
}

void THoldingRelay::HoldAfter(qint64 ABytes)
{
    FPassLeft = ABytes;
    if (ABytes >= 0)
        return;
    for (const std::shared_ptr<TConnection>& connection : FConnections) {
        if (connection->client && !connection->kept.isEmpty())
            connection->client->write(std::exchange(connection->kept, {}));
        LetGoWhenDone(*connection);
    }
}

void THoldingRelay::CloseAll()
{
    for (const std::shared_ptr<TConnection>& connection : FConnections) {
        if (connection->client)
            connection->client->disconnectFromHost();
    }
}

void THoldingRelay::LetGoWhenDone(TConnection& AConnection)
{
    if (AConnection.serverGone && AConnection.kept.isEmpty() && AConnection.client)
        AConnection.client->disconnectFromHost();
}

void THoldingRelay::Pass(TConnection& AConnection, QByteArray ABytes)
{
    if (FPassLeft >= 0) {
        const qint64 passing = std::min<qint64>(FPassLeft, ABytes.size());
        AConnection.kept += ABytes.mid(passing);
        ABytes.truncate(passing);
        FPassLeft -= passing;
    }
    if (AConnection.client)
        AConnection.client->write(ABytes);
}

void THoldingRelay::Relay()
{
    while (QTcpSocket* client = nextPendingConnection()) {
        auto connection = std::make_shared<TConnection>(TConnection{client, {}});
        FConnections.append(connection);
        auto* server = new QTcpSocket(client);
        server->connectToHost(QHostAddress::LocalHost, quint16(FTargetPort));
        // What the client sent before the server's side was connected waits in the client's socket.
        const auto toServer = [client, server] {
            if (server->state() == QAbstractSocket::ConnectedState)
                server->write(client->readAll());
        };
        connect(client, &QTcpSocket::readyRead, server, toServer);
        connect(server, &QTcpSocket::connected, server, toServer);
        connect(server, &QTcpSocket::readyRead, client,
                [this, connection, server] { Pass(*connection, server->readAll()); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(server, &QTcpSocket::disconnected, client, [connection] {
            connection->serverGone = true;
            LetGoWhenDone(*connection);
        });
    }
}
