#include "app/PageMain.h"

#include "app/AboutDialog.h"
#include "app/HomePage.h"
#include "app/LoginBar.h"
#include "app/MenuIcons.h"
#include "app/NoticeBar.h"
#include "app/ServerWait.h"
#include "app/WindowPlace.h"
#include "config/SavedLogin.h"
#include "config/ZQCConfig.h"
#include "model/ZQParams.h"
#include "pages/FConfig.h"
#include "pages/FCustomer.h"
#include "pages/FDownloads.h"
#include "pages/FUpdates.h"
#include "pages/Frame.h"
#include "platform/bind/BindSource.h"
#include "platform/bind/LinkListControlToField.h"
#include "platform/widgets/FirstControl.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/KeyboardHelp.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/MultiView.h"
#include "platform/widgets/Named.h"
#include "server/ServerConnection.h"
#include "update/check/ZQConnector.h"
#include "util/HandlerGuard.h"
#include "util/Log.h"
#include "util/MyTools.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct TPageEntry
{
    const char* page;
    const char* entry;
    const char* text;
    TMenuIcon icon;
    const char* header;                              // shown above the page while it is current
    TFrame* (*makeFrame)(TFServCon&, TZQConnector&); // the work area; none for the home page and the sixth
};

// In the order of the pager's pages and of the main menu's entries (TFPageMain::TPageIndex).
constexpr TPageEntry PageTable[] = {
    {"P1_Home", "M1_Home", "Home", TMenuIcon::Home, "News", nullptr},
    {"P2_Downloads", "M2_Downloads", "Downloads", TMenuIcon::Downloads, "Downloadcenter",
     [](TFServCon& AServCon, TZQConnector& AConnector) -> TFrame* {
         return new TFDownloads(AServCon, AConnector.getTProxySettings(), nullptr);
     }},
    {"P3_Costumers", "M3_Costumers", "Kunden", TMenuIcon::Customers, "Kundenverwaltung",
     [](TFServCon& AServCon, TZQConnector&) -> TFrame* {
         return new TFCustomer(AServCon, nullptr);
     }},
    {"P4_Updates", "M4_Updates", "Updates", TMenuIcon::Updates, "Updateverwaltung",
     [](TFServCon& AServCon, TZQConnector&) -> TFrame* {
         return new TFUpdates(AServCon, nullptr);
     }},
    {"P5_Config", "M5_Config", "Einstellungen", TMenuIcon::Settings, "Einstellungen",
     [](TFServCon& AServCon, TZQConnector&) -> TFrame* {
         return new TFConfig(AServCon, nullptr);
     }},
    {"P6_CustomerOverview", "M6_CustomerOverview", "M6_CustomerOverview", TMenuIcon::None, nullptr, nullptr},
};
constexpr int PageCount = int(std::size(PageTable));

// The main window is a frame to a screen reader, as other programs' windows are, not a pane.
QAccessibleInterface* MainWindowAccessible(const QString& AClassName, QObject* AObject)
{
    if (AClassName == QLatin1String("TFPageMain") && AObject && AObject->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(AObject), QAccessible::Window);
    return nullptr;
}
// After the pages' entries, so that a page's index is its entry's.
constexpr int AboutEntry = PageCount;

constexpr int HeaderHeight = 48;
constexpr int MenuFoldedWidth = 48;
constexpr int MenuOpenWidth = 250;
constexpr int MenuEntryHeight = 40;
constexpr int PagerLeftMargin = 45;
constexpr int OrgaDrawerWidth = 489;

} // namespace

TFPageMain::TFPageMain(TZQCConfig& AConfig, TZQConnector& AConnector, TFServCon& AServCon, QWidget* AParent)
    : QWidget(AParent), FConfig(AConfig), FConnector(AConnector), FServCon(AServCon)
{
    static const bool framed = [] {
        QAccessible::installFactory(&MainWindowAccessible);
        return true;
    }();
    Q_UNUSED(framed);
    setObjectName(QStringLiteral("FPageMain"));
    setWindowTitle(QStringLiteral("ZQConnect"));
    resize(849, 660);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    P_Login = new TLoginBar;
    P_Login->OnLogin = [this] {
        BT_LoginClick();
    };
    layout->addWidget(P_Login);
    layout->addWidget(CreatePageArea(), 1);
    layout->addStretch();

    connect(&FConnector, &TZQConnector::LateCheckEnded, this,
            HandlerGuard::Guarded(this, &TFPageMain::ShowWindowTitle));
    connect(&FServCon, &TFServCon::OwnCredentialsChanged, this,
            HandlerGuard::Guarded(this, &TFPageMain::OwnCredentialsChanged));
    // The keys users expect of a desktop program; F1 also before the login, where support is asked for most.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            HandlerGuard::Guarded(this, &TFPageMain::ShowAbout));
    // Ctrl+Q as named: the standard key "Quit" has none where the desktop follows Windows keys.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this,
            &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this,
            HandlerGuard::Guarded(this, &TFPageMain::RefreshPage));
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this,
            HandlerGuard::Guarded(this, &TFPageMain::FocusSearch));
    // A call that takes longer than a moment shows what it loads and offers to cancel it.
    new TFServerWait(
        FServCon.RestCon(), [this] { return L_Main->isVisible() ? L_Header->text() : QString(); }, this);
    // Server calls block input until they end: the cursor says so.
    connect(&FServCon.RestCon(), &TRestConnection::Waiting, this, [this](bool AWaiting) {
        FCallUnderWay = AWaiting;
        if (AWaiting)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });

    FormCreate();
}

TFPageMain::~TFPageMain()
{
    FormDestroy();
}

void TFPageMain::FormCreate()
{
    // A failed check is shown and the program goes on with the version it has.
    bool handedOver = false;
    HandlerGuard::Run([&] { handedOver = FConnector.UpdateAvailable(); });
    if (handedOver)
        return;
    FConnected = false;
    L_Main->hide();
    P_Login->show();
    FFirstShow = true;
}

bool TFPageMain::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() != QEvent::KeyPress)
        return QWidget::eventFilter(AWatched, AEvent);
    const int key = static_cast<QKeyEvent*>(AEvent)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)
        return QWidget::eventFilter(AWatched, AEvent);
    if (AWatched == ListBox1 && ListBox1->currentItem()) {
        HandlerGuard::Run([this] { MenuEntryClick(ListBox1->currentRow()); });
        return true;
    }
    // In the drawer's list they take the highlighted organisation, as its button does.
    if (AWatched == ListView1->View() && ListView1->CurrentItem() >= 0) {
        HandlerGuard::Run([this] { Button1Click(); });
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TFPageMain::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    HandlerGuard::Run([this] { FormShow(); });
}

bool TFPageMain::event(QEvent* AEvent)
{
    const bool handled = QWidget::event(AEvent);
    // Once the window with its login bar is drawn, the news browser is made and the connection to the
    // server opened while the user logs in: the login then costs the network's round trips and the home
    // page its own rendering, not the making of a browser engine and a TLS handshake.
    if (AEvent->type() == QEvent::UpdateRequest && !std::exchange(FAheadAsked, true))
        QTimer::singleShot(0, this, [this] {
            FServCon.RestCon().ConnectAhead();
            // Not inside a call's wait (a login clicked at once): the home page makes it when it needs it.
            if (FCallUnderWay || !P_Login->isVisible())
                return;
            try {
                FHomePage->MakeBrowser();
            } catch (const EZQError&) {
                // The home page tells it when it would show its news.
            }
        });
    return handled;
}

void TFPageMain::FormShow()
{
    if (!FFirstShow)
        return;
    ShowWindowTitle();
    const TZQCConfigFile& record = FConfig.ConfigFile();
    P_Login->SetSaveLoginData(record.SaveLoginData());
    P_Login->Show(record.Username(), TSavedLogin(FConfig).Password());
    FFirstShow = false;
    Orga->SetDataSet(FServCon.FindComponent(QStringLiteral("mtOrga")));
    FServCon.OnRefreshControlActivate = true;
    FServCon.OnRefreshControls = [this](const QString& ATablename, bool) {
        RefreshListLinks(ATablename);
    };
}

void TFPageMain::closeEvent(QCloseEvent* AEvent)
{
    bool leaving = false;
    HandlerGuard::Run([this, &leaving] { leaving = MayLeavePage(); });
    // The user chose to go on with an edit that did not reach the server.
    if (!leaving) {
        AEvent->ignore();
        return;
    }
    QWidget::closeEvent(AEvent);
    HandlerGuard::Run([this] { FormClose(); });
}

bool TFPageMain::MayLeavePage()
{
    return !FCurrentFrame || !FConnected || FCurrentFrame->MayLeave();
}

void TFPageMain::FormClose()
{
    WindowPlace::Keep(*this);
    FHomePage->DestroyBrowser();
    FConfig.SaveConfigfile();
}

void TFPageMain::FormDestroy()
{
    FServCon.OnRefreshControls = nullptr;
    try {
        FConfig.SaveConfigfile();
    } catch (const EZQError& error) {
        // The window is gone; the same failure was already shown when it closed.
        qWarning("%s", qUtf8Printable(error.Message()));
    }
}

QString TFPageMain::GetVersionTitle(const QString& AFilePath)
{
    return TMyToolsEXE::getVersionNR(AFilePath, false);
}

TFrame* TFPageMain::Frame(int APage)
{
    if (!FFrames.at(APage) && PageTable[APage].makeFrame) {
        TFrame* frame = PageTable[APage].makeFrame(FServCon, FConnector);
        connect(frame, &TFrame::ReloadWanted, this, HandlerGuard::Guarded(this, &TFPageMain::BT_ReloadClick));
        // A page larger than the screen leaves (a small or scaled screen) scrolls: the window never grows
        // past the screen's edge.
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setFocusPolicy(Qt::NoFocus); // the keyboard goes to the page's controls, not their frame
        scroll->setWidget(frame);
        auto* layout = new QVBoxLayout(Pager->widget(APage));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
        FFrames[APage] = frame;
    }
    return FFrames.at(APage);
}

void TFPageMain::FrameStart()
{
    FCurrentFrame->BindDataSources();
}

void TFPageMain::FrameClose()
{
    if (!FCurrentFrame)
        return;
    for (TBindSource* source : FCurrentFrame->DataSources()) {
        if (TDataTable* table = source->DataSet()) {
            table->Close();
            source->SetDataSet(nullptr);
        }
    }
}

void TFPageMain::PagerChange()
{
    if (FCurrentFrame)
        FrameClose();
    else
        FHomePage->Leave();
    FServCon.ResetFunctions();
    const int page = Pager->currentIndex();
    P_LoadFailed->hide();
    if (page == P1_Home) {
        FCurrentFrame = nullptr;
        FHomePage->Enter();
        L_Header->setText(QLatin1String(PageTable[page].header));
    } else if (TFrame* frame = Frame(page)) {
        EnterFramePage(frame, PageTable[page].header);
    }
    // The sixth page has no work area: the page left stays current, with its data sources unbound.
}

void TFPageMain::EnterFramePage(TFrame* AFrame, const char* AHeader)
{
    L_Header->setText(QLatin1String(AHeader));
    FCurrentFrame = AFrame;
    // The window is drawn once, when the page's tables are in: drawn while they load, it would cost a
    // whole repaint for a page without its rows. A load that takes long shows the waiting window, which
    // names the page.
    setUpdatesEnabled(false);
    const auto drawn = qScopeGuard([this] { setUpdatesEnabled(true); });
    LoadFramePage();
}

void TFPageMain::LoadFramePage()
{
    P_LoadFailed->hide();
    try {
        FrameStart();
        FCurrentFrame->FrameShow();
    } catch (...) {
        P_LoadFailed->show();
        throw;
    }
}

void TFPageMain::RefreshPage()
{
    // What the page is editing goes to the server first, or the user chooses to go on with it.
    if (FConnected && FCurrentFrame && MayLeavePage())
        BT_ReloadClick();
}

void TFPageMain::FocusSearch()
{
    if (!FConnected)
        return;
    for (TListView* list : Pager->currentWidget()->findChildren<TListView*>()) {
        if (list->isVisible()) {
            list->SearchBox()->setFocus(Qt::ShortcutFocusReason);
            list->SearchBox()->selectAll();
            return;
        }
    }
}

void TFPageMain::BT_ReloadClick()
{
    if (!FCurrentFrame)
        return;
    FrameClose();
    FServCon.ResetFunctions();
    LoadFramePage();
}

void TFPageMain::RefreshListLinks(const QString& ATablename)
{
    if (!FCurrentFrame)
        return;
    for (TLinkListControlToField* link : FCurrentFrame->findChildren<TLinkListControlToField*>()) {
        if (link->DataSource() && link->DataSource()->objectName().toUpper() == ATablename.toUpper()) {
            link->SetActive(false);
            link->SetActive(true);
        }
    }
}

void TFPageMain::MenuEntryClick(int AIndex)
{
    // The last entry opens no page.
    if (AIndex == AboutEntry) {
        ListBox1->setCurrentRow(Pager->currentIndex());
        MenueMain->HideMaster();
        ShowAbout();
        return;
    }
    if (!MayLeavePage()) {
        // The page stays, and so does its entry in the menu.
        ListBox1->setCurrentRow(Pager->currentIndex());
        return;
    }
    // The menu folds first: the page is drawn without it while its tables load.
    MenueMain->HideMaster();
    // The entry of a page whose data could not be loaded loads it again.
    if (AIndex == Pager->currentIndex() && P_LoadFailed->isVisible())
        BT_ReloadClick();
    else
        Pager->setCurrentIndex(AIndex);
    FConfig.ConfigFile().SetLastTabIndex(SelectedMenuEntry());
    // The keyboard goes on in the page the user chose.
    FocusFirstControl(Pager->currentWidget());
}

int TFPageMain::SelectedMenuEntry() const
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

void TFPageMain::BT_LoginClick()
{
    FServCon.SetLoginUsername(P_Login->Email());
    FServCon.SetLoginPassword(P_Login->Password());
    // The home page's tables go with the login when it is the page shown first.
    const int lastPage = FConfig.ConfigFile().LastTabIndex();
    const bool startsAtHome = lastPage < 0 || lastPage >= PageCount || lastPage == P1_Home;
    if (!FServCon.LogIn([&] { return startsAtHome ? FHomePage->LoadsAhead() : QList<TTableLoad>(); })) {
        SetConnected(false);
        return;
    }
    Tell(TSavedLogin(FConfig).Store(P_Login->SaveLoginData(), P_Login->Email(), P_Login->Password()));
    SetConnected(true);
}

void TFPageMain::OwnCredentialsChanged()
{
    P_Login->Show(FServCon.LoginUsername(), FServCon.LoginPassword());
    if (P_Login->SaveLoginData())
        Tell(TSavedLogin(FConfig).Store(true, FServCon.LoginUsername(), FServCon.LoginPassword()));
}

void TFPageMain::Tell(const QString& ANote)
{
    if (ANote.isEmpty())
        return;
    qCWarning(zqUi).noquote() << ANote;
    P_Notice->Tell(ANote);
}

void TFPageMain::SetConnected(bool AConnected)
{
    FConnected = AConnected;
    if (!AConnected) {
        L_Main->hide();
        P_Login->show();
        return;
    }
    const QString rights = FServCon.ServerLoginRights();
    ListBox1->item(P4_Updates)->setHidden(!HasRight(rights, ZQParams::RightAdmin));
    if (!HasRight(rights, ZQParams::RightZQXTInstaller)) {
        MenueOrga->SetMasterButton(nullptr);
        BT_OrgaChange->hide();
    }
    const int lastPage = FConfig.ConfigFile().LastTabIndex();
    // A stored index beyond the menu cannot come from this program; it opens no page.
    if (lastPage >= 0 && lastPage < PageCount)
        MenuEntryClick(lastPage);
    L_Main->show();
    P_Login->hide();
    if (Pager->currentIndex() == P1_Home)
        PagerChange();
    ShowWindowTitle();
}

QString TFPageMain::OrgaName() const
{
    const TDataTable* orgas = FConnected ? Orga->DataSet() : nullptr;
    if (!orgas || !orgas->Active())
        return {};
    const int id = orgas->FieldIndex(QStringLiteral("id")), name = orgas->FieldIndex(QStringLiteral("name"));
    for (int row = 0; id >= 0 && name >= 0 && row < orgas->RecordCount(); ++row) {
        if (orgas->ValueAt(row, id).toString() == FServCon.OrgaID())
            return orgas->ValueAt(row, name).toString();
    }
    return {};
}

void TFPageMain::ShowAbout()
{
    const TRestConnection& rest = FServCon.RestCon();
    TAboutDialog about(AboutFacts(QStringLiteral("%1:%2").arg(rest.Host).arg(rest.Port),
                                  FConnected ? FServCon.LoginUsername() : QString(), OrgaName()),
                       this);
    about.exec();
}

void TFPageMain::ShowWindowTitle()
{
    QString title =
        QStringLiteral("ZQ-Connect (") + GetVersionTitle(SystemTools::GetExePath()) + QLatin1Char(')');
    // The organisation the user works for, visible while the drawer is folded.
    if (const QString organisation = OrgaName(); !organisation.isEmpty())
        title += QStringLiteral(" – ") + organisation;
    // A program installed by a package cannot replace itself: a newer version is told here, at the first
    // start that finds it.
    if (!FConnector.NewerVersion().isEmpty())
        title += QStringLiteral(" – Version %1 ist erschienen").arg(FConnector.NewerVersion());
    // A check that outlived the start fetched a newer program: it is installed at the next start.
    if (!FConnector.ReadyVersion().isEmpty())
        title += QStringLiteral(" – Update auf %1 bereit: wird beim nächsten Start installiert")
                     .arg(FConnector.ReadyVersion());
    setWindowTitle(title);
}

void TFPageMain::Button1Click()
{
    TDataTable* orgas = Orga->DataSet();
    if (!orgas || orgas->IsEmpty())
        return;
    if (!MayLeavePage()) {
        // The drawer gives way to the page, where the user goes on with his edit.
        MenueOrga->HideMaster();
        return;
    }
    FServCon.SetOrgaID(orgas->Value(QStringLiteral("id")).toString());
    Pager->setCurrentIndex(P1_Home);
    MenueOrga->HideMaster();
    ShowWindowTitle();
}

void TFPageMain::MenueStartShowing()
{
    Pager->hide();
}

void TFPageMain::MenueStartHiding()
{
    Pager->show();
}

QWidget* TFPageMain::CreatePageArea()
{
    L_Main = Named(new QWidget, "L_Main");
    auto* layout = new QVBoxLayout(L_Main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateHeader());
    layout->addWidget(CreateLoadFailedBar());
    P_Notice = new TNoticeBar;
    layout->addWidget(P_Notice);

    // The pages and the two panes that fold out over them.
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(PagerLeftMargin, 0, 0, 0);
    Pager = Named(new QStackedWidget, "Pager");
    for (const TPageEntry& entry : PageTable)
        Pager->addWidget(Named(new QWidget, entry.page));
    FHomePage = new THomePage(FServCon, FConnector.MyProxy(), Pager->widget(P1_Home));
    auto* homeLayout = new QVBoxLayout(Pager->widget(P1_Home));
    homeLayout->setContentsMargins(0, 0, 0, 0);
    homeLayout->addWidget(FHomePage);
    bodyLayout->addWidget(Pager);
    layout->addWidget(body, 1);
    connect(Pager, &QStackedWidget::currentChanged, this,
            HandlerGuard::Guarded(this, &TFPageMain::PagerChange));

    CreateMainMenu(body);
    CreateOrgaDrawer(body);
    return L_Main;
}

QWidget* TFPageMain::CreateHeader()
{
    auto* header = Named(new QFrame, "P_Header");
    header->setFixedHeight(HeaderHeight);
    header->setFrameShape(QFrame::StyledPanel);

    L_Header = Named(new QLabel(QStringLiteral("Artikelsuche")), "L_Header");
    L_Header->setAlignment(Qt::AlignCenter);
    QFont headerFont = L_Header->font();
    headerFont.setPointSize(14);
    L_Header->setFont(headerFont);

    MasterButton = Named(new QToolButton, "MasterButton");
    MasterButton->setIcon(MenuIcon(TMenuIcon::Menu));
    MasterButton->setIconSize(QSize(32, 32));
    MasterButton->setAutoRaise(true);
    SayWhatItDoes(MasterButton, QStringLiteral("Menü"));
    BT_OrgaChange = Named(new QToolButton, "BT_OrgaChange");
    BT_OrgaChange->setIcon(MenuIcon(TMenuIcon::Organisation));
    BT_OrgaChange->setIconSize(QSize(32, 32));
    BT_OrgaChange->setAutoRaise(true);
    SayWhatItDoes(BT_OrgaChange, QStringLiteral("Organisation wechseln"));

    // The label spans the whole bar so that its text is centred on the window, not between the buttons.
    auto* layout = new QGridLayout(header);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(L_Header, 0, 0, 1, 3);
    layout->addWidget(MasterButton, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(BT_OrgaChange, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    layout->setColumnStretch(1, 1);
    return header;
}

QWidget* TFPageMain::CreateLoadFailedBar()
{
    P_LoadFailed = Named(new QFrame, "P_LoadFailed");
    P_LoadFailed->setFrameShape(QFrame::StyledPanel);
    auto* text = Named(new QLabel(QStringLiteral("Die Daten dieser Seite konnten nicht geladen werden.")),
                       "L_LoadFailed");
    auto* reload = Named(new QPushButton(QStringLiteral("Erneut laden")), "BT_Reload");
    connect(reload, &QPushButton::clicked, this, HandlerGuard::Guarded(this, &TFPageMain::BT_ReloadClick));
    auto* layout = new QHBoxLayout(P_LoadFailed);
    layout->addWidget(text, 1);
    layout->addWidget(reload);
    P_LoadFailed->hide();
    return P_LoadFailed;
}

void TFPageMain::CreateMainMenu(QWidget* AHost)
{
    MenueMain = Named(new TMultiView(TMultiView::TMode::NavigationPane, Qt::LeftEdge, AHost), "MenueMain");
    MenueMain->SetWidths(MenuFoldedWidth, MenuOpenWidth);
    MenueMain->SetMasterButton(MasterButton);

    ListBox1 = Named(new QListWidget, "ListBox1");
    ListBox1->setAccessibleName(QStringLiteral("Hauptmenü"));
    ShowFocusFrame(ListBox1);
    ListBox1->setIconSize(QSize(32, 32));
    ListBox1->setFrameShape(QFrame::NoFrame);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const TPageEntry& entry : PageTable) {
        auto* item = new QListWidgetItem(MenuIcon(entry.icon), QLatin1String(entry.text), ListBox1);
        item->setData(Qt::UserRole, QLatin1String(entry.entry));
        item->setSizeHint(QSize(MenuOpenWidth, MenuEntryHeight));
    }
    ListBox1->item(P6_CustomerOverview)->setHidden(true);
    auto* about = new QListWidgetItem(MenuIcon(TMenuIcon::About), QStringLiteral("Über ZQConnect"), ListBox1);
    about->setSizeHint(QSize(MenuOpenWidth, MenuEntryHeight));
    connect(ListBox1, &QListWidget::itemClicked, this,
            HandlerGuard::Guarded([this](QListWidgetItem* AItem) { MenuEntryClick(ListBox1->row(AItem)); }));
    // Return, Enter and Space open the highlighted entry, as a click does.
    ListBox1->installEventFilter(this);
    MenueMain->SetContent(ListBox1);

    connect(MenueMain, &TMultiView::StartShowing, this,
            HandlerGuard::Guarded(this, &TFPageMain::MenueStartShowing));
    connect(MenueMain, &TMultiView::StartHiding, this,
            HandlerGuard::Guarded(this, &TFPageMain::MenueStartHiding));
}

void TFPageMain::CreateOrgaDrawer(QWidget* AHost)
{
    MenueOrga = Named(new TMultiView(TMultiView::TMode::Drawer, Qt::RightEdge, AHost), "MenueOrga");
    MenueOrga->SetWidths(0, OrgaDrawerWidth);
    MenueOrga->SetMasterButton(BT_OrgaChange);

    auto* content = new QWidget;
    ListView1 = Named(new TListView, "ListView1");
    ListView1->SetName(QStringLiteral("Organisationen"));
    ListView1->View()->installEventFilter(this);
    auto* choose = Named(new QPushButton(QStringLiteral("Diese Organisation auswählen")), "Button1");
    choose->setFixedHeight(51);
    QFont chooseFont = choose->font();
    chooseFont.setPointSize(14);
    choose->setFont(chooseFont);
    choose->setStyleSheet(QStringLiteral("color: brown;"));
    connect(choose, &QPushButton::clicked, this, HandlerGuard::Guarded(this, &TFPageMain::Button1Click));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(ListView1, 1);
    layout->addWidget(choose);
    MenueOrga->SetContent(content);

    Orga = new TBindSource(QStringLiteral("Orga"), this);
    // The window owns the binding that fills the drawer's list with the organisations.
    new TLinkListControlToField(Orga, QStringLiteral("name"), QStringLiteral("city"), ListView1, this);

    connect(MenueOrga, &TMultiView::StartShowing, this,
            HandlerGuard::Guarded(this, &TFPageMain::MenueStartShowing));
    connect(MenueOrga, &TMultiView::StartHiding, this,
            HandlerGuard::Guarded(this, &TFPageMain::MenueStartHiding));
}
