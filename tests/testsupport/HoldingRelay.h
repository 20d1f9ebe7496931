#pragma once

#include <QTcpServer>

// A TCP relay on loopback in front of a server: passes bytes both ways until told to hold, then lets
// through at most a given number of the server's further bytes and keeps the rest back while the
// connections stay open, as a server that went silent behind a slow link looks to its client.
class THoldingRelay : public QTcpServer
{
    Q_OBJECT

public:
    explicit THoldingRelay(int ATargetPort);

    // From now on at most ABytes more of the server's bytes pass; -1 passes all again.
    void HoldAfter(qint64 ABytes) { FPassLeft = ABytes; }

private:
    void Relay();

    int FTargetPort;
    qint64 FPassLeft = -1;
};
