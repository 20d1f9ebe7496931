#pragma once

#include "standin/server/HttpConnection.h"

#include <QHash>
#include <QSslConfiguration>
#include <QTcpServer>

// Accepts HTTPS connections and hands their requests to a handler, which answers through Reply, possibly
// later. Sockets are taken straight from the accept, never queued as pending connections, so clients that
// connect and stay silent cannot stop the port from accepting; beyond the connection limit the connection
// idle longest makes room.
class THttpsListener : public QTcpServer
{
public:
    THttpsListener(const QSslConfiguration& ATls, const THttpLimits& ALimits,
                   THttpConnection::TRequestHandler AHandler, int AMaxConnections);

    // Answers the request of that connection; nothing happens when the connection has gone meanwhile.
    void Reply(quint64 AConnectionId, const THttpResponse& AResponse);
    qsizetype ConnectionCount() const { return FConnections.size(); }

protected:
    void incomingConnection(qintptr ADescriptor) override;

private:
    void MakeRoom();

    QSslConfiguration FTls;
    THttpLimits FLimits;
    THttpConnection::TRequestHandler FHandler;
    int FMaxConnections;
    quint64 FNextId = 1;
    QHash<quint64, THttpConnection*> FConnections;
};
