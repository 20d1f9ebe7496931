#pragma once

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <memory>

class QTcpSocket;

// A TCP relay on loopback in front of a server: passes bytes both ways until told to hold, then lets
// through at most a given number of the server's further bytes and keeps the rest back while the
// connections stay open, as a server that went silent behind a slow link looks to its client. Released,
// it hands on what it kept back.
class THoldingRelay : public QTcpServer
{
    Q_OBJECT

public:
    explicit THoldingRelay(int ATargetPort);

    // From now on at most ABytes more of the server's bytes pass; -1 releases what was kept back and
    // passes all again.
    void HoldAfter(qint64 ABytes);
    // Closes every connection, as a server does with those idle too long.
    void CloseAll();
    // How many connections it has taken.
    int Accepted() const { return int(FConnections.size()); }

private:
    struct TConnection
    {
        QPointer<QTcpSocket> client;
        QByteArray kept;
        bool serverGone = false; // the client is let go once it has what was kept back
    };

    void Relay();
    void Pass(TConnection& AConnection, QByteArray ABytes);
    static void LetGoWhenDone(TConnection& AConnection);

    int FTargetPort;
    qint64 FPassLeft = -1;
    QList<std::shared_ptr<TConnection>> FConnections;
};
