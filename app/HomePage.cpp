/*
 * Shows the current organisation's software in a combo box and the selected software's news in a
 * browser loaded from a plugin when needed. Enter loads the software table, skipping the load when
 * LoadsAhead already sent the same query with the login, and ties the table's row changes to
 * LoadNews. Leave closes the table again. The browser is made either early by MakeBrowser or by
 * the first LoadNews, and lives until DestroyBrowser or the page's end.
 */
#include "app/HomePage.h"

#include "app/NewsBrowser.h"
#include "download/DownloadServer.h"
#include "model/ZQParams.h"
#include "platform/bind/BindSource.h"
#include "platform/bind/LinkListControlToField.h"
#include "platform/widgets/MyComboBox.h"
#include "server/ServerConnection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

QUrl NewsAddress(const QString& AShortcode, const QString& AConfluenceShortcode)
{
    QUrl address(DownloadServer::Address());
    // setPath replaces only the path and keeps the server's scheme, host, port and credentials:
    // shortcode "ABC" with "info" gives ".../News/ABC/HTML/info.html".
    address.setPath(QStringLiteral("/News/") + AShortcode + QStringLiteral("/HTML/") + AConfluenceShortcode +
                    QStringLiteral(".html"));
    return address;
}

THomePage::THomePage(TFServCon& AServCon, const TMyProxyConf& AProxy, QWidget* AParent)
    : QWidget(AParent), FServCon(AServCon), FProxy(AProxy),
      Software(new TBindSource(QStringLiteral("Software"), this)), MyComboBox1(new TMyComboBox)
{
    setObjectName(QStringLiteral("HomePage"));
    auto* toolBar = new QWidget;
    toolBar->setObjectName(QStringLiteral("ToolBar2"));
    toolBar->setFixedHeight(41);
    auto* label = new QLabel(QStringLiteral("Softwareauswahl:"));
    label->setObjectName(QStringLiteral("Label4"));
    MyComboBox1->setObjectName(QStringLiteral("MyComboBox1"));
    MyComboBox1->setFixedWidth(321);
    auto* unused = new QToolButton;
    unused->setObjectName(QStringLiteral("SpeedButton2"));
    unused->hide();
    auto* bar = new QHBoxLayout(toolBar);
    bar->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(label);
    bar->addWidget(MyComboBox1);
    bar->addWidget(unused);
    bar->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    // Keeps the tool bar at the top until CreateBrowser replaces this stretch, item 1 of the
    // layout, with the browser. Adding an item before it would shift that index.
    layout->addStretch();
    // The page owns the binding that fills the combo box with the software's names.
    new TLinkListControlToField(Software, QStringLiteral("name"), QString(), MyComboBox1, this);
}

THomePage::~THomePage()
{
    DestroyBrowser();
}

QList<TTableLoad> THomePage::ShowLoads() const
{
    // The organisation id goes into the query as it stands, so each organisation gives a different
    // query string, which Enter compares.
    return {{ZQParams::TableSoftware,
             QStringLiteral("Select * From software s, conorgasoftware os where s.id=os.software_id and "
                            "os.orga_id=") +
                 FServCon.OrgaID(),
             {}}};
}

QList<TTableLoad> THomePage::LoadsAhead()
{
    const QList<TTableLoad> loads = ShowLoads();
    // Remembered so the next Enter can tell that the login already fetched this very query.
    FLoadedAhead = loads.first().sql;
    return loads;
}

void THomePage::Enter()
{
    TDataTable& software = FServCon.Table(ZQParams::TableSoftware);
    Software->SetDataSet(&software);
    const QList<TTableLoad> loads = ShowLoads();
    try {
        // Loaded with the login, for this organisation: not asked for again.
        if (std::exchange(FLoadedAhead, QString()) != loads.first().sql || !software.Active())
            FServCon.getTables(loads);
    } catch (...) {
        // Without this organisation's software no news of the one before may stay.
        if (WebBrowser1 && !WebBrowser1->Address().isEmpty())
            WebBrowser1->Load(QUrl(QStringLiteral("about:blank")));
        // Rethrown so the caller shows the failure once the browser is blanked.
        throw;
    }
    // Set before the table is put on its first row, so moving there shows that software's news.
    software.AfterScroll = [this](TDataTable&) {
        LoadNews();
    };
    TFServCon::SetDataSetFirst(software);
}

bool THomePage::Leave()
{
    TDataTable* software = Software->DataSet();
    if (!software)
        return false;
    // Closed and unbound so the table stops driving this page and the next Enter binds it afresh.
    software->Close();
    Software->SetDataSet(nullptr);
    return true;
}

void THomePage::LoadNews()
{
    TDataTable* software = Software->DataSet();
    // An unbound or empty table leaves the browser as it is.
    if (!software || software->IsEmpty())
        return;
    if (!WebBrowser1)
        CreateBrowser(); // its first Load starts its page
    const QUrl news = NewsAddress(software->Value(QStringLiteral("shortcode")).toString(),
                                  software->Value(QStringLiteral("confluenceshortcode")).toString());
    // Set before Load: the engine reads the application proxy before its next request, and the
    // proxy chosen may depend on the address.
    UseProxyForNews(FProxy, news);
    WebBrowser1->Load(news);
}

void THomePage::MakeBrowser()
{
    if (WebBrowser1)
        return;
    CreateBrowser();
    // Only the early path prepares a page; a browser made by LoadNews gets its page from the Load
    // that follows.
    WebBrowser1->Prepare(QUrl(DownloadServer::Address()));
}

void THomePage::CreateBrowser()
{
    const QUrl server(DownloadServer::Address());
    // Only an https address needs the embedded authority, and it is set before the browser exists.
    if (server.scheme() == QLatin1String("https"))
        DownloadServer::TrustEmbeddedAuthorityByDefault();
    // The credentials come from the download server's address; the browser sends them with its
    // requests.
    WebBrowser1 = CreateNewsBrowser(server.userName(), server.password(), this);
    WebBrowser1->Widget()->setObjectName(QStringLiteral("WebBrowser1"));
    auto* browserArea = new QVBoxLayout;
    browserArea->setContentsMargins(8, 5, 5, 5);
    browserArea->addWidget(WebBrowser1->Widget());
    auto* pageLayout = static_cast<QVBoxLayout*>(layout());
    delete pageLayout->takeAt(1); // the stretch that kept the tool bar at the top
    pageLayout->addLayout(browserArea, 1);
}

QUrl THomePage::NewsShown() const
{
    return WebBrowser1 ? WebBrowser1->Address() : QUrl();
}

void THomePage::DestroyBrowser()
{
    // Deleting a null pointer does nothing, so this can run both from the window's close and from
    // the destructor.
    delete WebBrowser1;
    WebBrowser1 = nullptr;
}
