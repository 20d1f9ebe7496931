// The main window's parts as they are made: the page area with its header, the bar of a failed load,
// the folding main menu and the organisation drawer.
#include "app/HomePage.h"
#include "app/MenuIcons.h"
#include "app/NoticeBar.h"
#include "app/PageMain.h"
#include "app/PageTable.h"
#include "platform/bind/BindSource.h"
#include "platform/bind/LinkListControlToField.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/KeyboardHelp.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/MultiView.h"
#include "platform/widgets/Named.h"
#include "platform/widgets/Tint.h"
#include "update/check/ZQConnector.h"
#include "util/HandlerGuard.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int HeaderHeight = 48;
constexpr int MenuFoldedWidth = 48;
constexpr int MenuOpenWidth = 250;
constexpr int MenuEntryHeight = 40;
constexpr int PagerLeftMargin = 45;
constexpr int OrgaDrawerWidth = 489;

} // namespace

// Stacks the header, the load-failed bar and the notice bar over the stretched body, and returns
// L_Main for the caller to place. CreateHeader must run before the two panes are made, because
// they are handed MasterButton and BT_OrgaChange.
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
    // The left margin leaves room at the body's left edge, where the main menu lies folded to
    // MenuFoldedWidth.
    bodyLayout->setContentsMargins(PagerLeftMargin, 0, 0, 0);
    Pager = Named(new QStackedWidget, "Pager");
    // Adds one placeholder per page-table row, in table order. Pager index therefore equals
    // TPageIndex, and P1_Home and the others address the right widget.
    for (const TPageEntry& entry : PageTable())
        Pager->addWidget(Named(new QWidget, entry.page));
    // The home row has no maker, so the home page is built here into its placeholder. The other
    // work areas come later through Frame().
    FHomePage = new THomePage(FServCon, FConnector.MyProxy(), Pager->widget(P1_Home));
    auto* homeLayout = new QVBoxLayout(Pager->widget(P1_Home));
    homeLayout->setContentsMargins(0, 0, 0, 0);
    homeLayout->addWidget(FHomePage);
    bodyLayout->addWidget(Pager);
    // Stretch 1 gives the body all the height the header and the two bars leave.
    layout->addWidget(body, 1);
    connect(Pager, &QStackedWidget::currentChanged, this,
            HandlerGuard::Guarded(this, &TFPageMain::PagerChange));

    // Both panes take the body as their host, so they fold out over the pages and not beside them.
    CreateMainMenu(body);
    CreateOrgaDrawer(body);
    return L_Main;
}

void TFPageMain::DrawIconsAhead()
{
    // Asks each icon for a pixmap at the size it is shown in, which draws it now. The pixmaps are
    // thrown away, so any gain rests on the icons keeping what they drew. The loop covers the
    // hidden sixth row and the About entry too. It needs ListBox1 and both header buttons made
    // first.
    for (int row = 0; row < ListBox1->count(); ++row)
        ListBox1->item(row)->icon().pixmap(ListBox1->iconSize());
    for (const QToolButton* button : {MasterButton, BT_OrgaChange})
        button->icon().pixmap(button->iconSize());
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
    // The stretching middle column keeps the two buttons at the bar's ends.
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
    // Starts hidden; it is shown only when a page load fails.
    P_LoadFailed->hide();
    return P_LoadFailed;
}

void TFPageMain::CreateMainMenu(QWidget* AHost)
{
    MenueMain = Named(new TMultiView(TMultiView::TMode::NavigationPane, Qt::LeftEdge, AHost), "MenueMain");
    MenueMain->SetWidths(MenuFoldedWidth, MenuOpenWidth);
    // Ties the pane to the header's menu button.
    MenueMain->SetMasterButton(MasterButton);

    ListBox1 = Named(new QListWidget, "ListBox1");
    ListBox1->setAccessibleName(QStringLiteral("Hauptmenü"));
    ShowFocusFrame(ListBox1);
    ListBox1->setIconSize(QSize(32, 32));
    ListBox1->setFrameShape(QFrame::NoFrame);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One row per page-table row, in the same order. A row's index is therefore its TPageIndex,
    // which MenuEntryClick relies on.
    for (const TPageEntry& entry : PageTable()) {
        auto* item = new QListWidgetItem(MenuIcon(entry.icon), QLatin1String(entry.text), ListBox1);
        item->setData(Qt::UserRole, QLatin1String(entry.entry));
        item->setSizeHint(QSize(MenuOpenWidth, MenuEntryHeight));
    }
    // The sixth page is never offered, so its entry stays in place but hidden, which keeps the row
    // indices aligned.
    ListBox1->item(P6_CustomerOverview)->setHidden(true);
    // Comes after the six page rows, so its row is one past P6_CustomerOverview.
    auto* about = new QListWidgetItem(MenuIcon(TMenuIcon::About), QStringLiteral("Über ZQConnect"), ListBox1);
    about->setSizeHint(QSize(MenuOpenWidth, MenuEntryHeight));
    connect(ListBox1, &QListWidget::itemClicked, this,
            HandlerGuard::Guarded([this](QListWidgetItem* AItem) { MenuEntryClick(ListBox1->row(AItem)); }));
    // Return, Enter and Space open the highlighted entry, as a click does.
    ListBox1->installEventFilter(this);
    MenueMain->SetContent(ListBox1);

    // The main menu and the drawer share the same showing and hiding handlers.
    connect(MenueMain, &TMultiView::StartShowing, this,
            HandlerGuard::Guarded(this, &TFPageMain::MenueStartShowing));
    connect(MenueMain, &TMultiView::StartHiding, this,
            HandlerGuard::Guarded(this, &TFPageMain::MenueStartHiding));
}

void TFPageMain::CreateOrgaDrawer(QWidget* AHost)
{
    MenueOrga = Named(new TMultiView(TMultiView::TMode::Drawer, Qt::RightEdge, AHost), "MenueOrga");
    // A folded width of 0 hides the drawer entirely when it is closed, unlike the main menu.
    MenueOrga->SetWidths(0, OrgaDrawerWidth);
    MenueOrga->SetMasterButton(BT_OrgaChange);

    auto* content = new QWidget;
    ListView1 = Named(new TListView, "ListView1");
    ListView1->SetName(QStringLiteral("Organisationen"));
    // The filter is set on the inner view, the widget that receives the keys, not on the TListView
    // around it.
    ListView1->View()->installEventFilter(this);
    auto* choose = Named(new QPushButton(QStringLiteral("Diese Organisation auswählen")), "Button1");
    choose->setFixedHeight(51);
    QFont chooseFont = choose->font();
    chooseFont.setPointSize(14);
    choose->setFont(chooseFont);
    Tint(choose, QPalette::ButtonText, QColor(QStringLiteral("brown")));
    connect(choose, &QPushButton::clicked, this, HandlerGuard::Guarded(this, &TFPageMain::Button1Click));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(ListView1, 1);
    layout->addWidget(choose);
    MenueOrga->SetContent(content);

    // The source named "Orga" holds the organisations. Button1Click reads the current one from it.
    Orga = new TBindSource(QStringLiteral("Orga"), this);
    // The window owns the binding that fills the drawer's list with the organisations.
    new TLinkListControlToField(Orga, QStringLiteral("name"), QStringLiteral("city"), ListView1, this);

    connect(MenueOrga, &TMultiView::StartShowing, this,
            HandlerGuard::Guarded(this, &TFPageMain::MenueStartShowing));
    connect(MenueOrga, &TMultiView::StartHiding, this,
            HandlerGuard::Guarded(this, &TFPageMain::MenueStartHiding));
}
