#include "app/PageMain.h"

#include "app/AboutDialog.h"
#include "app/HomePage.h"
#include "app/LoginBar.h"
#include "app/NoticeBar.h"
#include "app/PageTable.h"
#include "app/ServerWait.h"
#include "app/WindowPlace.h"
#include "config/SavedLogin.h"
#include "config/ZQCConfig.h"
#include "model/ZQParams.h"
#include "pages/Frame.h"
#include "platform/bind/BindSource.h"
#include "platform/bind/LinkListControlToField.h"
#include "platform/widgets/FirstControl.h"
#include "platform/widgets/KeyboardHelp.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/MultiView.h"
#include "server/ServerConnection.h"
#include "update/check/ZQConnector.h"
#include "util/HandlerGuard.h"
#include "util/Log.h"
#include "util/MyTools.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

const int PageCount = int(PageTable().size());

// The main window is a frame to a screen reader, as other programs' windows are, not a pane.
QAccessibleInterface* MainWindowAccessible(const QString& AClassName, QObject* AObject)
{
    if (AClassName == QLatin1String("TFPageMain") && AObject && AObject->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(AObject), QAccessible::Window);
    return nullptr;
}
// After the pages' entries, so that a page's index is its entry's.
const int AboutEntry = PageCount;

} // namespace

TFPageMain::TFPageMain(TZQCConfig& AConfig, TZQConnector& AConnector, TFServCon& AServCon, QWidget* AParent)
    : QWidget(AParent), FConfig(AConfig), FConnector(AConnector), FServCon(AServCon),
      FFrames(PageCount, nullptr)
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
    // Once the window with its login bar is drawn, the news browser and the pages' work areas are made and
    // the connection to the server opened while the user logs in: the login then costs the network's round
    // trips and the home page its own rendering, not the making of a browser engine and a TLS handshake,
    // and a page's first visit its loads, not the making of its controls. Drawn means painted while on the
    // screen: a display may expose the window well after its first update, which paints nothing there.
    if (AEvent->type() == QEvent::Paint && windowHandle() && windowHandle()->isExposed() &&
        !std::exchange(FAheadAsked, true))
        QTimer::singleShot(0, this, [this] {
            FConnector.ProgramStarted();
            FServCon.RestCon().ConnectAhead();
            // Not inside a call's wait (a login clicked at once): the home page makes it when it needs it.
            if (FCallUnderWay || !P_Login->isVisible())
                return;
            try {
                FHomePage->MakeBrowser();
            } catch (const EZQError&) {
                // The home page tells it when it would show its news.
            }
            DrawIconsAhead();
            MakeFramesAhead(0);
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
    const TSavedLogin::TPassword saved = TSavedLogin(FConfig).Password();
    P_Login->Show(record.Username(), saved.text);
    if (saved.unread) {
        qCWarning(zqUi).noquote() << TSavedLogin::UnreadNote;
        P_Login->AskForPassword(TSavedLogin::UnreadNote);
    }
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
    if (!FFrames.at(APage) && PageTable()[APage].makeFrame) {
        TFrame* frame = PageTable()[APage].makeFrame(FServCon, FConnector);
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

void TFPageMain::MakeFramesAhead(int AFrom)
{
    for (int page = AFrom; page < PageCount; ++page) {
        if (FFrames.at(page) || !PageTable()[page].makeFrame)
            continue;
        // Polished too: its first showing then only lays it out.
        Frame(page)->ensurePolished();
        QTimer::singleShot(0, this, HandlerGuard::Guarded([this, page] { MakeFramesAhead(page + 1); }));
        return;
    }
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
        // The heading goes first: a load that fails must not leave the page before's over this one.
        L_Header->setText(QLatin1String(PageTable()[page].header));
        EnterHomePage();
    } else if (TFrame* frame = Frame(page)) {
        EnterFramePage(frame, PageTable()[page].header);
    }
    // The sixth page has no work area: the page left stays current, with its data sources unbound.
}

void TFPageMain::EnterHomePage()
{
    try {
        FHomePage->Enter();
    } catch (...) {
        P_LoadFailed->show();
        throw;
    }
}

void TFPageMain::EnterFramePage(TFrame* AFrame, const char* AHeader)
{
    L_Header->setText(QLatin1String(AHeader));
    FCurrentFrame = AFrame;
    // The window is drawn once, when the page's tables are in: drawn while they load, it would cost a
    // whole repaint for a page without its rows. A load that takes long shows the waiting window, which
    // names the page.
    setUpdatesEnabled(false);
    // Drawn at once: the repaint the window had asked for before (the menu folding) was spent while its
    // updates were off, and Qt asks for none while the window is still marked for it. Left to update(), the
    // page would wait for the user's next input to be drawn.
    const auto drawn = qScopeGuard([this] {
        setUpdatesEnabled(true);
        repaint();
    });
    LoadFramePage();
}

void TFPageMain::LoadFramePage()
{
    P_LoadFailed->hide();
    try {
        FrameStart();
        FCurrentFrame->FrameShow();
        FCurrentFrame->CheckBoundFields();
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
    // The home page has no frame: its software is loaded again, for the organisation worked for.
    if (!FCurrentFrame) {
        if (!FConnected || Pager->currentIndex() != P1_Home)
            return;
        SendLoadsAhead(P1_Home);
        FHomePage->Leave();
        FServCon.ResetFunctions();
        P_LoadFailed->hide();
        EnterHomePage();
        return;
    }
    // The tables are asked for again first: the page lets go of them during their round trip.
    SendLoadsAhead(Pager->currentIndex());
    FrameClose();
    FServCon.ResetFunctions();
    LoadFramePage();
}

void TFPageMain::RefreshListLinks(const QString& ATablename)
{
    if (!FCurrentFrame)
        return;
    for (TLinkListControlToField* link : FCurrentFrame->findChildren<TLinkListControlToField*>()) {
        if (link->DataSource() && link->DataSource()->objectName().toUpper() == ATablename.toUpper())
            link->Refresh();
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
    // The page's tables are asked for first: the menu folds and the page is laid out during their round
    // trip.
    if (AIndex != Pager->currentIndex())
        SendLoadsAhead(AIndex);
    // The menu folds before the page is shown: the page is drawn without it while its tables load.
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

void TFPageMain::SendLoadsAhead(int APage)
{
    if (!FConnected || (APage != P1_Home && !PageTable()[APage].makeFrame))
        return;
    try {
        FServCon.SendAhead(APage == P1_Home ? FHomePage->ShowLoads() : Frame(APage)->ShowLoads());
    } catch (const EZQError&) {
        // The page's own load meets it again and tells it.
    }
}

int TFPageMain::SelectedMenuEntry() const
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

void TFPageMain::BT_LoginClick()
{
    P_Login->RequirePassword();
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
    // The login bar goes first: the main area shown beside it would be laid out again once it went, and
    // the news view draws itself whole at every size it takes.
    P_Login->hide();
    L_Main->show();
    // The keyboard goes on to the main area, as from any control that leaves a shown window.
    if (P_Login->isAncestorOf(focusWidget()))
        focusNextChild();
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
    // Read once: the running program's version, even where a package replaces its file meanwhile.
    static const QString version = GetVersionTitle(SystemTools::GetExePath());
    QString title = QStringLiteral("ZQ-Connect (") + version + QLatin1Char(')');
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
    // A work page gives way to the home page, whose software is asked for while the work page closes.
    if (Pager->currentIndex() != P1_Home)
        SendLoadsAhead(P1_Home);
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
