#pragma once

#include <QUrl>
#include <QtPlugin>

class QWidget;
class TMyProxyConf;

// The embedded browser of the news page. It lives in a plugin that is loaded when the first news page is
// shown, so that the browser engine costs the program's start nothing.
class INewsBrowser
{
public:
    virtual ~INewsBrowser() = default;

    virtual QWidget* Widget() = 0;
    // Starts the engine's page for the site of AServer with a document of its own that shows nothing, and
    // no request, so that the first Load costs the news and not the making of the page and its renderer.
    virtual void Prepare(const QUrl& AServer) = 0;
    // Loads the address without cache, sending the credentials given when the browser was made with every
    // request to the address's server (and answering its challenge with them).
    virtual void Load(const QUrl& AAddress) = 0;
    // The address last loaded; empty before the first Load.
    virtual QUrl Address() const = 0;
};

class INewsBrowserFactory
{
public:
    virtual ~INewsBrowserFactory() = default;

    virtual INewsBrowser* CreateBrowser(const QString& AUser, const QString& APassword, QWidget* AParent) = 0;
};

#define ZQNewsBrowserFactory_iid "de.zqsoftware.ZQConnect.NewsBrowserFactory/1.1"
Q_DECLARE_INTERFACE(INewsBrowserFactory, ZQNewsBrowserFactory_iid)

// Loads the browser plugin and makes a browser; throws EZQError when the plugin cannot be loaded.
INewsBrowser* CreateNewsBrowser(const QString& AUser, const QString& APassword, QWidget* AParent);

// The browser engine takes the program's application proxy (the other connections of the program set
// their own): for the news at AAddress, the proxy of "proxy.config" when it sets one, else the one the
// environment names. The engine reads it again before its next request.
void UseProxyForNews(const TMyProxyConf& AConfigured, const QUrl& AAddress);
