/*
 * Loads the news browser from a plugin, found beside the program, in its plugins folder or in a
 * folder the environment names. It also sets the application proxy that the browser engine uses
 * for a news address.
 */
#include "app/NewsBrowser.h"

#include "config/EnvironmentProxy.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

#include <QNetworkProxy>
#include <QPluginLoader>

namespace {

constexpr char PluginName[] = "zq_newsbrowser";

} // namespace

INewsBrowser* CreateNewsBrowser(const QString& AUser, const QString& APassword, QWidget* AParent)
{
    // Beside the program as built, in its "plugins" folder as installed; a program elsewhere (a test) names
    // the folder in ZQ_NEWSBROWSER_DIR.
    QStringList folders = {SystemTools::GetExeDirectory(),
                           SystemTools::GetExeDirectory() + QStringLiteral("plugins/")};
    if (const QString named = qEnvironmentVariable("ZQ_NEWSBROWSER_DIR"); !named.isEmpty())
        folders << named + QLatin1Char('/');
    QString reason;
    // The first folder whose plugin loads and provides the factory wins; reason keeps the last
    // folder's error for the message.
    for (const QString& folder : std::as_const(folders)) {
        QPluginLoader loader(folder + QLatin1String(PluginName));
        if (auto* factory = qobject_cast<INewsBrowserFactory*>(loader.instance()))
            return factory->CreateBrowser(AUser, APassword, AParent);
        reason = loader.errorString();
    }
    throw EZQError(QStringLiteral("Der Browser für die Neuigkeiten kann nicht geladen werden: ") + reason);
}

void UseProxyForNews(const TMyProxyConf& AConfigured, const QUrl& AAddress)
{
    const TMyProxyConf proxy = EffectiveProxy(AConfigured, AAddress);
    // An address with no proxy sets NoProxy explicitly, so a proxy chosen for an earlier address
    // does not stay in effect.
    QNetworkProxy::setApplicationProxy(
        proxy.Host().isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy)
                               : QNetworkProxy(QNetworkProxy::HttpProxy, proxy.Host(), quint16(proxy.Port()),
                                               proxy.Username(), proxy.Password()));
}
