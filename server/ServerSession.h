#pragma once

#include "platform/rest/RestConnection.h"

#include <memory>

class TFFunctionsDatabaseClient;
class TFFunctionsMainClient;
class TMyProxyConf;

// The login at the central server and its session: the REST connection (aimed at the build's server,
// through the proxy), the credentials it logs in with, the connection test that renews an expired session
// once, and the method proxies.
class TServerSession
{
public:
    // Takes the proxy settings as they are at this moment.
    explicit TServerSession(const TMyProxyConf& AProxy);
    ~TServerSession();

    TRestConnection& RestCon() { return FRestCon; }
    // Every access makes a new proxy and frees the one before.
    TFFunctionsMainClient& FunctionsMain();
    TFFunctionsDatabaseClient& FunctionsDB();

    void SetLoginUsername(const QString& AValue);
    void SetLoginPassword(const QString& AValue);
    const QString& LoginUsername() const { return FLoginUsername; }
    const QString& LoginPassword() const { return FLoginPassword; }

    // The connection test: true when the server accepts the login and session. An expired session is
    // renewed once and gives false; an unreachable server and a refused login raise EZQError with the
    // user's words.
    bool isConnected();
    // The connection test for a call that must reach the server: raises EZQError when it cannot.
    void EnsureConnected();
    // Ends the server session; a failure to do so is no error, the session ends with the program anyway.
    void Disconnect();
    // Writes an entry to the server's error log when the server can be reached; its own failure is silent.
    void postError(const QString& AFunctionname, const QString& AErrorString);

private:
    bool TestConnection(bool AMayRenew);

    TRestConnection FRestCon;
    std::unique_ptr<TFFunctionsMainClient> FFunctionsMain;
    std::unique_ptr<TFFunctionsDatabaseClient> FFunctionsDB;
    QString FLoginUsername;
    QString FLoginPassword;
};
