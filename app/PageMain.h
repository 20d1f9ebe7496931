#pragma once

#include <QWidget>
#include <vector>

class QFrame;
class QLabel;
class QListWidget;
class QStackedWidget;
class QToolButton;
class TBindSource;
class TFrame;
class TFServCon;
class THomePage;
class TLoginBar;
class TNoticeBar;
class TListView;
class TMultiView;
class TZQCConfig;
class TZQConnector;

// The main window: before the login only the login bar, afterwards the page area with its header, the
// folding main menu, the organisation drawer and six pages (the sixth never offered). Every change of page
// unbinds the page left and binds and loads the page entered.
class TFPageMain : public QWidget
{
    Q_OBJECT

public:
    // The index of each page in the pager and of its entry in the main menu; stored as LastTabIndex.
    enum TPageIndex
    {
        P1_Home,
        P2_Downloads,
        P3_Costumers,
        P4_Updates,
        P5_Config,
        P6_CustomerOverview
    };

    TFPageMain(TZQCConfig& AConfig, TZQConnector& AConnector, TFServCon& AServCon,
               QWidget* AParent = nullptr);
    ~TFPageMain() override;

    // The click handler of every main menu entry: opens the entry's page, folds the menu and stores the
    // index of the selected entry (-1 when none is selected) as LastTabIndex.
    void MenuEntryClick(int AIndex);

    // Logs in with the login bar's e-mail and password; errors of the connection test reach the user.
    void BT_LoginClick();
    // Takes the drawer's current organisation and opens the home page for it.
    void Button1Click();

    bool Connected() const { return FConnected; }
    void SetConnected(bool AConnected);
    // The user changed his own e-mail address or password: the login bar takes them, and so does the
    // configuration file where "Anmeldedaten sichern" is ticked, so that the next start logs in.
    void OwnCredentialsChanged();

    // Refills the current page's lists that show the table ATablename (case ignored).
    void RefreshListLinks(const QString& ATablename);

    // The version key of the program file at AFilePath, shown in the caption.
    static QString GetVersionTitle(const QString& AFilePath);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    bool event(QEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

private:
    // Shows ANote in the notice bar (nothing when it is empty), and logs it.
    void Tell(const QString& ANote);
    // The chosen organisation's name; empty before the login.
    QString OrgaName() const;
    // "Über ZQConnect" (the menu's last entry, F1 anywhere).
    void ShowAbout();
    // "ZQ-Connect (version)", and the chosen organisation's name after it once logged in.
    void ShowWindowTitle();
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    // The work area of a page, made ahead while the login bar is shown or when the page is first entered,
    // so that the start pays only for the window it shows; null for a page without one.
    TFrame* Frame(int APage);
    // Makes the work areas from page AFrom on that are not made yet, one per turn of the event loop: the
    // user's typing waits for one page's making at most.
    void MakeFramesAhead(int AFrom);
    // Asks for the tables the page loads when it is shown, before the program shows or reloads it (see
    // TRestConnection::SendAhead).
    void SendLoadsAhead(int APage);
    void FrameStart();
    void FrameClose();
    void PagerChange();
    // Posts what the current page is editing before the page is left; false when the post failed and the
    // user chose to go on editing.
    bool MayLeavePage();
    // Enters the home page; a load that fails shows the bar that offers to load it again.
    void EnterHomePage();
    void EnterFramePage(TFrame* AFrame, const char* AHeader);
    // Binds and loads the current page; when a load fails, the page says so and offers to load again.
    void LoadFramePage();
    void BT_ReloadClick();
    // F5: loads the current page's tables again.
    void RefreshPage();
    // Ctrl+F: to the current page's search box.
    void FocusSearch();
    void MenueStartShowing();
    void MenueStartHiding();

    QWidget* CreatePageArea();
    // Draws the glyphs of the menu and the header while the login bar is shown: drawn when the page area
    // is first shown, they cost the login about 0.5 ms.
    void DrawIconsAhead();
    QWidget* CreateHeader();
    QWidget* CreateLoadFailedBar();
    void CreateMainMenu(QWidget* AHost);
    void CreateOrgaDrawer(QWidget* AHost);
    int SelectedMenuEntry() const;

    TZQCConfig& FConfig;
    TZQConnector& FConnector;
    TFServCon& FServCon;
    bool FConnected = false;
    bool FFirstShow = false;
    bool FCallUnderWay = false;
    bool FAheadAsked = false; // the news browser and the connection are made after the window's first paint
    TFrame* FCurrentFrame = nullptr;
    std::vector<TFrame*> FFrames; // the work area of each page of the page table, where it has one

    TLoginBar* P_Login = nullptr;
    QWidget* L_Main = nullptr;
    QLabel* L_Header = nullptr;
    QFrame* P_LoadFailed = nullptr;
    TNoticeBar* P_Notice = nullptr;
    QToolButton* MasterButton = nullptr;
    QToolButton* BT_OrgaChange = nullptr;
    QStackedWidget* Pager = nullptr;
    THomePage* FHomePage = nullptr;
    TMultiView* MenueMain = nullptr;
    QListWidget* ListBox1 = nullptr;
    TMultiView* MenueOrga = nullptr;
    TBindSource* Orga = nullptr;
    TListView* ListView1 = nullptr;
};
