#pragma once

#include <QObject>
#include <QThread>

// A TCP relay on loopback that holds every piece of data D ms in each direction, as a link to a server on
// the internet does: a request and its answer cost 2·D more than on loopback, and each new connection
// 2·D more again before its first bytes pass (the TCP handshake). It runs in a thread of its own, so that
// a program that waits in its own event loop meets the delay as it would over the network.
//
// It counts connections and round trips: a round trip begins when a client sends after the server has
// answered it (or on a new connection), and the turns of several connections that begin within half the
// delay of each other are one round trip, since they wait for the network together.
class TDelayProxy
{
public:
    struct TCounts
    {
        int connections = 0;
        int roundTrips = 0;
    };

    TDelayProxy(int ATargetPort, int ADelayMilliseconds);
    ~TDelayProxy();

    int Port() const { return FPort; }
    // What happened since the last call.
    TCounts TakeCounts();

    class TRelay;

private:
    QThread FThread;
    QObject FContext; // lives in FThread: what the relay is made and ended in
    TRelay* FRelay = nullptr;
    int FPort = 0;
};
