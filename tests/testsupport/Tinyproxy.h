#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real HTTP proxy from Debian (tinyproxy) on a free loopback port, with basic authentication
// (User/Password) unless asked to go without, for as long as the object lives. Its log names every request it
// forwarded.
class TTinyproxy
{
public:
    // AConnectPort: the one port CONNECT may reach (for HTTPS through the proxy); 0 for none. AUpstream: an
    // "Upstream" rule (another proxy for some hosts, e.g. 'http 127.0.0.1:8080 "news.zq.test"'), so that a
    // host name that resolves nowhere can be served on loopback.
    explicit TTinyproxy(int AConnectPort = 0, bool ABasicAuth = true, const QString& AUpstream = QString());
    ~TTinyproxy();

    // Empty when the proxy came up; else what went wrong.
    const QString& Error() const { return FError; }
    int Port() const { return FPort; }
    QString Log() const;

    static constexpr char User[] = "proxyuser";
    static constexpr char Password[] = "proxypass";

private:
    QTemporaryDir FDir;
    QProcess FProxy;
    QString FError;
    int FPort = 0;
};
