#pragma once

#include "standin/server/DownloadService.h"
#include "standin/server/HttpListener.h"

#include <QThreadPool>

// The download area on its port, plain HTTP or, given a TLS configuration, HTTPS: the listener reads
// requests in the main thread, a few threads find the answers (hashing and signing programs takes a while),
// and the connections stream the files.
class TDownloadPort
{
public:
    TDownloadPort(TDownloadService& AService, std::optional<QSslConfiguration> ATls,
                  const THttpLimits& ALimits, int AMaxConnections, THttpBudget& ABudget);
    ~TDownloadPort();

    // The port it listens on, 0 when it cannot; the download list names it.
    quint16 Listen(const QHostAddress& AAddress, quint16 APort);

    static constexpr int Threads = 4;

private:
    TDownloadService& FService;
    THttpListener FListener;
    QThreadPool FPool;
};
