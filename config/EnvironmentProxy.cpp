/*
 * Derives a proxy for a URL from the process environment when the configured record names none.
 * environment() reads a variable by its lower-case name and falls back to the upper-case one.
 * exempted() tests the URL's host against the no_proxy list. EnvironmentProxyFor combines the two
 * into a TMyProxyConf, and EffectiveProxy chooses between that result and the configured record.
 */
#include "config/EnvironmentProxy.h"

#include <QStringList>

namespace {

QString environment(const char* ALowerName)
{
    // An empty lower-case value falls through to the upper-case name, whether or not the
    // lower-case variable is set: with http_proxy empty and HTTP_PROXY set, HTTP_PROXY is used.
    const QByteArray lower = qgetenv(ALowerName);
    return QString::fromLocal8Bit(lower.isEmpty() ? qgetenv(QByteArray(ALowerName).toUpper().constData())
                                                  : lower)
        .trimmed();
}

bool exempted(const QString& AHost)
{
    const QString host = AHost.toLower();
    for (QString entry : environment("no_proxy").toLower().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed();
        if (entry == QLatin1String("*"))
            return true;
        // "name:port" names the host all the same; an IPv6 address in brackets keeps its colons.
        if (!entry.startsWith(QLatin1Char('[')) && entry.count(QLatin1Char(':')) == 1)
            entry = entry.section(QLatin1Char(':'), 0, 0);
        // Brackets are removed after the port test, so "[::1]" compares as "::1", the form
        // QUrl::host gives.
        entry.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (!entry.isEmpty() && (host == entry || host.endsWith(QLatin1Char('.') + entry)))
            return true;
    }
    return false;
}

} // namespace

TMyProxyConf EnvironmentProxyFor(const QUrl& AUrl)
{
    TMyProxyConf proxy;
    const bool secure = AUrl.scheme() == QLatin1String("https");
    const QString named = environment(secure ? "https_proxy" : "http_proxy");
    if (named.isEmpty() || exempted(AUrl.host()))
        return proxy;
    // "host:port" without a scheme is meant as an http:// address.
    const QUrl address(named.contains(QLatin1String("://")) ? named : QStringLiteral("http://") + named);
    if (!address.isValid() || address.host().isEmpty())
        return proxy;
    proxy.SetHost(address.host());
    // An address that gives no port gets the fallback from QUrl::port.
    proxy.SetPort(address.port(3128));
    proxy.SetUsername(address.userName(QUrl::FullyDecoded));
    proxy.SetPassword(address.password(QUrl::FullyDecoded));
    return proxy;
}

TMyProxyConf EffectiveProxy(const TMyProxyConf& AConfigured, const QUrl& AUrl)
{
    // Any non-empty configured host takes precedence. The environment is read again on each call.
    return AConfigured.Host().isEmpty() ? EnvironmentProxyFor(AUrl) : AConfigured;
}
