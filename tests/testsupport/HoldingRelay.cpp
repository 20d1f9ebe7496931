#include "tests/testsupport/HoldingRelay.h"

#include <QTcpSocket>
#include <memory>

THoldingRelay::THoldingRelay(int ATargetPort) : FTargetPort(ATargetPort)
{
    connect(this, &QTcpServer::newConnection, this, &THoldingRelay::Relay);
    listen(QHostAddress::LocalHost);
}

void THoldingRelay::Relay()
{
    while (QTcpSocket* client = nextPendingConnection()) {
        auto* server = new QTcpSocket(client);
        server->connectToHost(QHostAddress::LocalHost, quint16(FTargetPort));
        // What the client sent before the server's side was connected waits in the client's socket.
        const auto toServer = [client, server] {
            if (server->state() == QAbstractSocket::ConnectedState)
                server->write(client->readAll());
        };
        connect(client, &QTcpSocket::readyRead, server, toServer);
        connect(server, &QTcpSocket::connected, server, toServer);
        connect(server, &QTcpSocket::readyRead, client, [this, client, server] {
            QByteArray bytes = server->readAll();
            if (FPassLeft >= 0) {
                bytes.truncate(FPassLeft);
                FPassLeft -= bytes.size();
            }
            client->write(bytes);
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    }
}
