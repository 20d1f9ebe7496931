#pragma once

#include "server/TableCache.h"

#include <QUrl>
#include <QWidget>

class INewsBrowser;
class TBindSource;
class TFServCon;
class TMyComboBox;
class TMyProxyConf;

// The news address of a software: plain HTTP to the download server, with its basic-authentication
// credentials in the address, path "/News/" + shortcode + "/HTML/" + confluenceshortcode + ".html".
QUrl NewsAddress(const QString& AShortcode, const QString& AConfluenceShortcode);

// The home page: the organisation's software in a combo box and the news of the current one in an
// embedded browser, made when the window asks for it or at the first news page.
class THomePage : public QWidget
{
    Q_OBJECT

public:
    // AProxy: the proxy settings as they stand when a news page is loaded.
    THomePage(TFServCon& AServCon, const TMyProxyConf& AProxy, QWidget* AParent);
    ~THomePage() override;

    // Binds the software list, loads the organisation's software and shows the first one's news.
    void Enter();
    // The loads Enter asks for: the software of the organisation worked for.
    QList<TTableLoad> ShowLoads() const;
    // The same loads, asked for with the login: the next Enter takes their tables instead of asking again.
    QList<TTableLoad> LoadsAhead();
    // Closes and unbinds the software list; true when it was bound.
    bool Leave();
    // Loads the news page of the current software into the browser.
    void LoadNews();
    // Makes the browser (its engine and profile) ahead of the first news page, with its page started for
    // the news site, unless it is made.
    void MakeBrowser();
    void DestroyBrowser();

    // The address the browser shows; empty before the first news page.
    QUrl NewsShown() const;

private:
    void CreateBrowser();

    TFServCon& FServCon;
    const TMyProxyConf& FProxy;
    TBindSource* Software;
    TMyComboBox* MyComboBox1;
    INewsBrowser* WebBrowser1 = nullptr;
    QString FLoadedAhead; // the query of LoadsAhead, until the next Enter
};
