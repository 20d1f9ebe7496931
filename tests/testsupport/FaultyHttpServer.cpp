#include "tests/testsupport/FaultyHttpServer.h"

#include <QTcpSocket>
#include <memory>

TFaultyHttpServer::TFaultyHttpServer(TBehaviour ABehaviour, qint64 ASize, const QByteArray& ABody)
    : FBehaviour(ABehaviour), FSize(ASize), FBody(ABody)
{
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = nextPendingConnection()) {
            // The socket's own buffer: it may outlive the server's members while the server is destroyed.
            auto pending = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                // Every request of a kept connection in turn, once its head is complete.
                QByteArray& buffer = *pending;
                buffer += socket->readAll();
                for (qsizetype end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
                    const bool head = buffer.startsWith("HEAD ");
                    buffer.remove(0, end + 4);
                    Answer(socket, head);
                }
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString TFaultyHttpServer::Address(const QString& APath) const
{
    return QStringLiteral("http://user:secret-pw@127.0.0.1:%1%2").arg(serverPort()).arg(APath);
}

void TFaultyHttpServer::Answer(QTcpSocket* ASocket, bool AHead)
{
    if (FBehaviour == TBehaviour::Plain) {
        ASocket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                       QByteArray::number(FBody.size()) + "\r\nConnection: close\r\n\r\n" +
                       (AHead ? QByteArray() : FBody));
        ASocket->disconnectFromHost();
        return;
    }
    ASocket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   QByteArray::number(FSize) + "\r\n\r\n");
    if (AHead)
        return;
    ASocket->write(QByteArray(FSize / 2, 'x'));
    ASocket->flush();
    if (FBehaviour == TBehaviour::Die)
        ASocket->disconnectFromHost();
}
