#include "server/ServerSession.h"

#include "config/EnvironmentProxy.h"
#include "platform/rest/RestError.h"
#include "server/ZQServerFunctions.h"
#include "settings/ServerSettings.h"
#include "util/ZQError.h"

TServerSession::TServerSession(const TMyProxyConf& AProxy)
{
    FRestCon.Host = QLatin1String(ZQServerSettings::Host);
    FRestCon.Port = ZQServerSettings::Port;
    FRestCon.AddCaPem(QByteArray(ZQServerSettings::CaPem));
    QUrl server;
    server.setScheme(QStringLiteral("https"));
    server.setHost(FRestCon.Host);
    server.setPort(FRestCon.Port);
    const TMyProxyConf proxy = EffectiveProxy(AProxy, server);
    FRestCon.SetProxy(proxy.Host(), proxy.Port(), proxy.Username(), proxy.Password());
    FRestCon.ConnectionHeader = QStringLiteral("Keep-Alive");
}

TServerSession::~TServerSession()
{
    Disconnect();
}

TFFunctionsMainClient& TServerSession::FunctionsMain()
{
    FFunctionsMain = std::make_unique<TFFunctionsMainClient>(FRestCon);
    return *FFunctionsMain;
}

TFFunctionsDatabaseClient& TServerSession::FunctionsDB()
{
    FFunctionsDB = std::make_unique<TFFunctionsDatabaseClient>(FRestCon);
    return *FFunctionsDB;
}

void TServerSession::SetLoginUsername(const QString& AValue)
{
    FLoginUsername = AValue;
    FRestCon.SetUserName(AValue);
}

void TServerSession::SetLoginPassword(const QString& AValue)
{
    FLoginPassword = AValue;
    FRestCon.SetPassword(AValue);
}

bool TServerSession::isConnected()
{
    return TestConnection(true);
}

bool TServerSession::TestConnection(bool AMayRenew)
{
    try {
        return FunctionsMain().Connected();
    } catch (const ERestTransportError&) {
        throw EZQError(QStringLiteral(
            "Der Server ist momentan nicht erreichbar!\n\rBitte versuchen Sie es später nochmals"));
    } catch (const ERestError& error) {
        if (error.Kind() == ERestError::TKind::SessionExpired) {
            // One renewal: a server that reports expiry even for a fresh session is reported as it is.
            if (!AMayRenew)
                throw;
            FRestCon.DropSession();
            FRestCon.ConnectionHeader = QStringLiteral("Keep-Alive");
            TestConnection(false);
            return false;
        }
        if (error.Status() == 403)
            throw EZQError(
                QStringLiteral("Anmeldung fehlgeschlagen!\n\rÜberprüfen Sie Benutzername und Passwort"));
        throw EZQError(error.Message());
    }
}

void TServerSession::EnsureConnected()
{
    // A false answer means the session had expired and was renewed: the second test uses the new one.
    if (!isConnected() && !isConnected())
        throw EZQError(QStringLiteral("Die Sitzung beim Server konnte nicht erneuert werden."));
}

void TServerSession::Disconnect()
{
    try {
        FunctionsMain().Disconnect();
    } catch (const EZQError&) {
        // The session ends with the program either way.
    }
}

void TServerSession::postError(const QString& AFunctionname, const QString& AErrorString)
{
    if (!isConnected())
        return;
    try {
        FunctionsDB().postError(AFunctionname, AErrorString);
    } catch (const EZQError&) {
        // The error log is a courtesy; its failure must not hide the error being reported.
    }
}
