#pragma once

#include "standin/server/ConnectionRate.h"
#include "standin/server/HttpConnection.h"

#include <QHash>
#include <QSslConfiguration>
#include <QTcpServer>
#include <optional>

// Accepts HTTP connections, over TLS when given a configuration, and hands their requests to a service,
// which answers through Reply, possibly later. Sockets are taken straight from the accept, never queued as
// pending connections, so clients that connect and stay silent cannot stop the port from accepting. At the
// connection limit the connection idle longest (or holding back a refusal) makes room; when every
// connection is busy, the new one is closed. One address may hold a share of the connections: beyond it,
// its own idle ones make room, or the new one is closed; and once it holds a few, it may open more only at a
// bounded rate.
class THttpListener : public QTcpServer
{
public:
    THttpListener(std::optional<QSslConfiguration> ATls, const THttpLimits& ALimits, THttpHandlers AHandlers,
                  int AMaxConnections, THttpBudget& ABudget);

    // Answers the request of that connection; nothing happens when the connection has gone meanwhile.
    void Reply(quint64 AConnectionId, const THttpResponse& AResponse);
    qsizetype ConnectionCount() const { return FConnections.size(); }
    bool IsEncrypted() const { return FTls.has_value(); }

protected:
    void incomingConnection(qintptr ADescriptor) override;

private:
    static constexpr int AddressShares = 4;
    static constexpr int MinConnectionsPerAddress = 8;

    int MaxConnectionsPerAddress() const;
    bool Admits(const QString& APeer);
    // Closes the connection that has waited longest, of those that may close or, given APeer, of that
    // address's idle ones; false when there is none.
    bool MakeRoom(const QString& APeer);

    std::optional<QSslConfiguration> FTls;
    THttpLimits FLimits;
    THttpHandlers FHandlers;
    int FMaxConnections;
    THttpBudget& FBudget;
    quint64 FNextId = 1;
    QHash<quint64, THttpConnection*> FConnections;
    QHash<QString, int> FByAddress;
    TConnectionRate FRate;
};
