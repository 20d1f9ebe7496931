#include "app/HomePage.h"
#include "app/PageMain.h"
#include "config/CryptTools.h"
#include "config/MyProxyConf.h"
#include "config/ZQCConfig.h"
#include "download/DownloadServer.h"
#include "model/ZQParams.h"
#include "pages/FCustomer.h"
#include "pages/Frame.h"
#include "platform/bind/BindSource.h"
#include "platform/bind/LinkListControlToField.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/MultiView.h"
#include "platform/widgets/MyComboBox.h"
#include "server/ServerConnection.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/MessageBoxCatcher.h"
#include "tests/testsupport/PaintCounter.h"
#include "tests/testsupport/ServerFixture.h"
#include "tests/testsupport/SettledConnector.h"
#include "tests/testsupport/VersionedFiles.h"
#include "update/check/ZQConnector.h"
#include "util/MyTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <optional>

namespace {

QString decryptedFile(const QString& APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? CryptTools::ZQEntschluesseln(QString::fromLatin1(file.readAll()))
                                          : QString();
}

QByteArray contentOf(const QString& APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Calls AOnEvent for every event of AType that reaches AWatched, before AWatched handles it.
class TEventHook : public QObject
{
public:
    TEventHook(QObject* AWatched, QEvent::Type AType, std::function<void()> AOnEvent)
        : FType(AType), FOnEvent(std::move(AOnEvent))
    {
        AWatched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == FType)
            FOnEvent();
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QEvent::Type FType;
    std::function<void()> FOnEvent;
};

} // namespace

// The main window: its first showing, the login, the main menu and page switching, the organisation drawer,
// the home page and the saves at the end; against a real stand-in server.
class TestPageMain : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;
    QTemporaryDir FDir;
    std::unique_ptr<TZQCConfig> FConfig;
    std::unique_ptr<TZQConnector> FConnector = MakeSettledConnector(FDir.path());
    std::unique_ptr<TFServCon> FServCon;
    std::unique_ptr<TFPageMain> FWindow;

    template <class T>
    T* child(const char* AName)
    {
        T* found = FWindow->findChild<T*>(QLatin1String(AName));
        if (!found)
            qFatal("no control %s", AName);
        return found;
    }

    void showWindow()
    {
        FWindow = std::make_unique<TFPageMain>(*FConfig, *FConnector, *FServCon);
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    }

    void logIn(const QString& AEmail, const QString& APassword = QLatin1String(TServerFixture::DemoPassword))
    {
        child<QLineEdit>("E_EMail")->setText(AEmail);
        child<QLineEdit>("E_Pass")->setText(APassword);
        QTest::mouseClick(child<QPushButton>("BT_Login"), Qt::LeftButton);
    }

    // The page area as after a login, so that the menu can be used without one.
    void showPageArea()
    {
        child<QWidget>("L_Main")->show();
        QTest::qWait(0);
    }

    void clickMenuEntry(int AIndex)
    {
        QTest::mouseClick(child<QToolButton>("MasterButton"), Qt::LeftButton);
        QVERIFY(child<TMultiView>("MenueMain")->IsShowed());
        auto* list = child<QListWidget>("ListBox1");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(AIndex)).center());
    }

    // Opens the drawer, picks the organisation of that name and confirms it.
    void chooseOrganisation(const QString& AName)
    {
        QTest::mouseClick(child<QToolButton>("BT_OrgaChange"), Qt::LeftButton);
        auto* list = child<TListView>("ListView1");
        const QModelIndexList found =
            list->View()->model()->match(list->View()->model()->index(0, 0), Qt::DisplayRole, AName);
        QCOMPARE(found.size(), 1);
        QTest::mouseClick(list->View()->viewport(), Qt::LeftButton, {},
                          list->View()->visualRect(found[0]).center());
        QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
    }

    QStringList softwareShown()
    {
        auto* combo = child<QComboBox>("MyComboBox1");
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    QString currentPage() { return child<QStackedWidget>("Pager")->currentWidget()->objectName(); }
    QString header() { return child<QLabel>("L_Header")->text(); }
    bool updatesOffered()
    {
        return !child<QListWidget>("ListBox1")->item(TFPageMain::P4_Updates)->isHidden();
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
    }

    void init()
    {
        QFile::remove(FDir.filePath(QStringLiteral("PLXConfig.conf")));
        FConfig = std::make_unique<TZQCConfig>(FDir.filePath(QStringLiteral("PLXConfig.conf")));
        FConfig->ConfigFile().SetUsername(QStringLiteral("anna@zq.de"));
        FConfig->ConfigFile().SetPassword(QStringLiteral("geheim"));
        FConfig->ConfigFile().SetSaveLoginData(true);
        FServCon = std::make_unique<TFServCon>(TMyProxyConf());
        FServer->Aim(FServCon->RestCon());
    }

    void cleanup()
    {
        FWindow.reset();
        FServCon.reset();
    }

    void firstShowingSetsTitleAndLoginBar()
    {
        showWindow();
        // The test is stamped with the project version, as the program is: major, "_", minor, then release
        // and build with two digits each.
        QCOMPARE(FWindow->windowTitle(), QStringLiteral("ZQ-Connect (%1_%2%3%4)")
                                             .arg(PROJECT_VERSION_MAJOR)
                                             .arg(PROJECT_VERSION_MINOR)
                                             .arg(PROJECT_VERSION_PATCH, 2, 10, QLatin1Char('0'))
                                             .arg(PROJECT_VERSION_TWEAK, 2, 10, QLatin1Char('0')));
        QVERIFY(child<QWidget>("P_Login")->isVisible());
        QVERIFY(!child<QWidget>("L_Main")->isVisible());
        QCOMPARE(child<QLineEdit>("E_EMail")->text(), QStringLiteral("anna@zq.de"));
        QCOMPARE(child<QLineEdit>("E_Pass")->text(), QStringLiteral("geheim"));
        QCOMPARE(child<QLineEdit>("E_Pass")->echoMode(), QLineEdit::Password);
        QVERIFY(child<QCheckBox>("CB_SaveLoginData")->isChecked());
        QCOMPARE(header(), QStringLiteral("Artikelsuche"));
        QCOMPARE(currentPage(), QStringLiteral("P1_Home"));
        // The work areas are made when their page is first entered; the start pays for none of them.
        QVERIFY(FWindow->findChildren<TFrame*>().isEmpty());
        // The data sources wait unbound until their page is shown.
        for (TBindSource* source : FWindow->findChildren<TBindSource*>()) {
            if (source->objectName() != QLatin1String("Orga"))
                QVERIFY2(!source->DataSet(), qPrintable(source->objectName()));
        }
    }

    void secondShowingChangesNothing()
    {
        showWindow();
        FConfig->ConfigFile().SetUsername(QStringLiteral("other@zq.de"));
        child<QLineEdit>("E_Pass")->setText(QStringLiteral("typed"));
        FWindow->hide();
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        QCOMPARE(child<QLineEdit>("E_EMail")->text(), QStringLiteral("anna@zq.de"));
        QCOMPARE(child<QLineEdit>("E_Pass")->text(), QStringLiteral("typed"));
    }

    void menuOffersFivePagesAndTheAbout()
    {
        showWindow();
        auto* list = child<QListWidget>("ListBox1");
        QCOMPARE(list->count(), 7);
        const QStringList texts = {"Home",          "Downloads",           "Kunden",        "Updates",
                                   "Einstellungen", "M6_CustomerOverview", "Über ZQConnect"};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(list->item(i)->text(), texts[i]);
            QCOMPARE(list->item(i)->isHidden(), i == 5);
            QCOMPARE(list->item(i)->icon().isNull(), i == 5);
        }
    }

    void rightsDecideMenuAndDrawer_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("updates");
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<int>("organisations");
        QTest::newRow("ADMIN") << "admin@ps-nord.de" << true << false << 1;
        QTest::newRow("ZQXTINSTALLER") << "installer@zq-software.de" << true << true << 3;
        QTest::newRow("STANDARD") << "standard@ps-nord.de" << false << false << 1;
        QTest::newRow("PRAXISUSER") << "praxis@ps-nord.de" << false << false << 1;
        QTest::newRow("ZQXTABRECHNUNG") << "abrechnung@zq-software.de" << false << false << 3;
    }

    void rightsDecideMenuAndDrawer()
    {
        QFETCH(QString, email);
        QFETCH(bool, updates);
        QFETCH(bool, drawer);
        QFETCH(int, organisations);
        showWindow();
        logIn(email);
        QVERIFY(FWindow->Connected());
        QVERIFY(child<QWidget>("L_Main")->isVisible());
        QVERIFY(!child<QWidget>("P_Login")->isVisible());
        QCOMPARE(updatesOffered(), updates);
        QCOMPARE(child<QToolButton>("BT_OrgaChange")->isVisible(), drawer);
        QCOMPARE(child<TListView>("ListView1")->View()->model()->rowCount(), organisations);
        if (!drawer) {
            QTest::mouseClick(child<QToolButton>("BT_OrgaChange"), Qt::LeftButton);
            QVERIFY(!child<TMultiView>("MenueOrga")->IsShowed());
        }
    }

    void failedLoginChangesNothing()
    {
        FConfig->SaveConfigfile();
        const QByteArray before = contentOf(FConfig->PathConfigFile());
        showWindow();
        TMessageBoxCatcher catcher;
        logIn(QStringLiteral("admin@ps-nord.de"), QStringLiteral("falsch"));
        QTRY_VERIFY(catcher.Caught());
        QCOMPARE(catcher.Text(),
                 QStringLiteral(
                     "Anmeldung fehlgeschlagen!\n\r\u00DCberpr\u00FCfen Sie Benutzername und Passwort"));
        QVERIFY(!FWindow->Connected());
        QVERIFY(child<QWidget>("P_Login")->isVisible());
        QCOMPARE(contentOf(FConfig->PathConfigFile()), before);
    }

    void savedLoginData_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("not saved") << false;
    }

    void savedLoginData()
    {
        QFETCH(bool, save);
        showWindow();
        child<QCheckBox>("CB_SaveLoginData")->setChecked(save);
        logIn(QStringLiteral("standard@ps-nord.de"));
        QVERIFY(FWindow->Connected());
        const TZQCConfigFile saved = TZQCConfig(FConfig->PathConfigFile()).ConfigFile();
        QCOMPARE(saved.SaveLoginData(), save);
        QCOMPARE(saved.Username(), save ? QStringLiteral("standard@ps-nord.de") : QString());
        QCOMPARE(saved.Password(), save ? QLatin1String(TServerFixture::DemoPassword) : QString());
    }

    void lastPageIsReopened_data()
    {
        QTest::addColumn<int>("lastTab");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("header");
        QTest::newRow("none") << -1 << "P1_Home"
                              << "News";
        QTest::newRow("home") << 0 << "P1_Home"
                              << "News";
        QTest::newRow("customers") << 2 << "P3_Costumers"
                                   << "Kundenverwaltung";
        QTest::newRow("updates, hidden for the user") << 3 << "P4_Updates"
                                                      << "Updateverwaltung";
        QTest::newRow("beyond the menu") << 9 << "P1_Home"
                                         << "News";
    }

    void lastPageIsReopened()
    {
        QFETCH(int, lastTab);
        QFETCH(QString, page);
        QFETCH(QString, header);
        FConfig->ConfigFile().SetLastTabIndex(lastTab);
        showWindow();
        logIn(QStringLiteral("standard@ps-nord.de"));
        QCOMPARE(currentPage(), page);
        QCOMPARE(this->header(), header);
        QCOMPARE(FConfig->ConfigFile().LastTabIndex(), lastTab >= 0 && lastTab < 6 ? -1 : lastTab);
        QVERIFY(!updatesOffered());
        // The home page is loaded exactly when it is shown.
        QCOMPARE(softwareShown().isEmpty(), page != QLatin1String("P1_Home"));
    }

    // A login waits for the server three times before the home page: the login's test, the user's id with
    // the users, the organisations with the home page's software.
    void loginWaitsThreeTimesForTheHomePage()
    {
        showWindow();
        int waits = 0;
        connect(&FServCon->RestCon(), &TRestConnection::Waiting, FWindow.get(),
                [&](bool AWaiting) { waits += AWaiting ? 1 : 0; });
        const qint64 sent = FServCon->RestCon().RequestCount();
        logIn(QStringLiteral("admin@ps-nord.de"));
        QCOMPARE(softwareShown(), (QStringList{"ZQ Praxis", "ZQ Labor"}));
        QCOMPARE(waits, 3);
        QCOMPARE(FServCon->RestCon().RequestCount() - sent, 5);
        QCOMPARE(FServCon->ServerLoginName(), QStringLiteral("Nora Nord"));
    }

    // The news view draws itself whole at every size it takes: the login gives it its size once. The
    // keyboard goes on from the login bar to the main area.
    void theLoginLaysTheMainAreaOutOnce()
    {
        showWindow();
        QTRY_VERIFY(FWindow->findChild<QWidget*>(QStringLiteral("WebBrowser1")));
        int resizes = 0;
        const TEventHook hook(child<QWidget>("WebBrowser1"), QEvent::Resize, [&] { ++resizes; });
        FWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
        child<QLineEdit>("E_Pass")->setFocus();
        child<QLineEdit>("E_EMail")->setText(QStringLiteral("admin@ps-nord.de"));
        child<QLineEdit>("E_Pass")->setText(QLatin1String(TServerFixture::DemoPassword));
        QTest::keyClick(child<QLineEdit>("E_Pass"), Qt::Key_Return);
        QVERIFY(child<QWidget>("L_Main")->isVisible());
        QCoreApplication::sendPostedEvents(); // a layout asked for by the login
        QCOMPARE(resizes, 1);
        QCOMPARE(QApplication::focusWidget(), child<QWidget>("MasterButton"));
    }

    // The browser engine is made while the user logs in, not after his click.
    void theNewsBrowserIsMadeWhileTheLoginBarIsShown()
    {
        showWindow();
        QTRY_VERIFY(FWindow->findChild<QWidget*>(QStringLiteral("WebBrowser1")));
        QVERIFY(child<QWidget>("P_Login")->isVisible());
        QVERIFY(!child<QWidget>("L_Main")->isVisible());
        QVERIFY(FWindow->findChild<THomePage*>()->NewsShown().isEmpty());
    }

    // So are the pages' work areas, without asking the server for anything; a page's first visit uses the
    // one made.
    void thePagesAreMadeWhileTheLoginBarIsShown()
    {
        const qint64 sent = FServCon->RestCon().RequestCount();
        // The window polished before its first showing loads no icon for its lists: that is start-up time.
        FWindow = std::make_unique<TFPageMain>(*FConfig, *FConnector, *FServCon);
        FWindow->ensurePolished();
        auto* organisations = child<TListView>("ListView1");
        QVERIFY(!organisations->SearchBox()->isClearButtonEnabled());
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        QTRY_COMPARE(FWindow->findChildren<TFrame*>().size(), 4);
        QVERIFY(child<QWidget>("P_Login")->isVisible());
        QCOMPARE(FServCon->RestCon().RequestCount(), sent);
        // The pages made ahead are polished too: their lists' search boxes have their clear buttons before
        // their first showing.
        qsizetype pageLists = 0;
        for (const TFrame* frame : FWindow->findChildren<TFrame*>()) {
            for (const TListView* list : frame->findChildren<TListView*>()) {
                QVERIFY(!list->isVisible() && list->SearchBox()->isClearButtonEnabled());
                ++pageLists;
            }
        }
        QVERIFY(pageLists > 0);
        // The drawer's list, polished with the window, has its clear button when it is first shown.
        QVERIFY(!organisations->isVisible() && !organisations->SearchBox()->isClearButtonEnabled());
        auto* customers = FWindow->findChild<TFCustomer*>();
        logIn(QStringLiteral("installer@zq-software.de")); // who may change the organisation
        clickMenuEntry(TFPageMain::P3_Costumers);
        QCOMPARE(currentPage(), QStringLiteral("P3_Costumers"));
        QCOMPARE(FWindow->findChild<TFCustomer*>(), customers);
        QVERIFY(customers->isVisible());
        QCOMPARE(FWindow->findChildren<TFrame*>().size(), 4);
        QTest::mouseClick(child<QToolButton>("BT_OrgaChange"), Qt::LeftButton);
        QTRY_VERIFY(organisations->isVisible());
        QVERIFY(organisations->SearchBox()->isClearButtonEnabled());
    }

    // Both only once the window is on the screen and drawn: a display slow to show the window (its first
    // update asked for before the window is exposed) does not leave it blank while the browser engine is
    // made.
    void nothingIsMadeAheadBeforeTheWindowIsDrawn()
    {
        FWindow = std::make_unique<TFPageMain>(*FConfig, *FConnector, *FServCon);
        const auto browserMade = [&] {
            return FWindow->findChild<QWidget*>(QStringLiteral("WebBrowser1"));
        };
        int updates = 0;
        const TEventHook updateHook(FWindow.get(), QEvent::UpdateRequest, [&] { ++updates; });
        std::optional<bool> browserAtFirstShowing; // at the first paint on the screen
        const TEventHook paintHook(FWindow.get(), QEvent::Paint, [&] {
            if (FWindow->windowHandle() && FWindow->windowHandle()->isExposed() && !browserAtFirstShowing)
                browserAtFirstShowing = browserMade() != nullptr;
        });
        FWindow->setAttribute(Qt::WA_DontShowOnScreen);
        FWindow->show();
        QTRY_VERIFY(updates > 0);
        bool queuedAfter = false; // what the update queued runs before this
        QTimer::singleShot(0, FWindow.get(), [&] { queuedAfter = true; });
        QTRY_VERIFY(queuedAfter);
        QVERIFY(!browserAtFirstShowing);
        QVERIFY(!browserMade());
        QVERIFY(FWindow->findChildren<TFrame*>().isEmpty());

        FWindow->hide();
        FWindow->setAttribute(Qt::WA_DontShowOnScreen, false);
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        QTRY_VERIFY(browserMade());
        QCOMPARE(browserAtFirstShowing, std::optional(false));
        QTRY_COMPARE(FWindow->findChildren<TFrame*>().size(), 4);
    }

    // A page's tables are asked for before the page is shown, each once: its showing overlaps their round
    // trip.
    void aPagesTablesAreAskedForBeforeItIsShown()
    {
        showWindow();
        logIn(QStringLiteral("admin@ps-nord.de"));
        const qint64 sent = FServCon->RestCon().RequestCount();
        qint64 askedWhenShown = -1;
        const TEventHook showHook(child<QWidget>("P3_Costumers"), QEvent::Show,
                                  [&] { askedWhenShown = FServCon->RestCon().RequestCount() - sent; });
        clickMenuEntry(TFPageMain::P3_Costumers);
        QCOMPARE(currentPage(), QStringLiteral("P3_Costumers"));
        QCOMPARE(askedWhenShown, 3);
        QCOMPARE(FServCon->RestCon().RequestCount() - sent, 3);
        QVERIFY(FServCon->Table(ZQParams::TableCustomer).RecordCount() > 0);
    }

    // Going home from a work page, by the menu or by changing the organisation there, asks for the home
    // page's software before the work page lets go of its tables, once.
    void theHomePagesSoftwareIsAskedForBeforeTheWorkPageCloses_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("organisation"); // chosen on the work page instead of the menu entry
        QTest::newRow("menu") << "admin@ps-nord.de" << QString();
        QTest::newRow("organisation changed") << "installer@zq-software.de"
                                              << "MediPartner Süd";
    }

    void theHomePagesSoftwareIsAskedForBeforeTheWorkPageCloses()
    {
        QFETCH(QString, user);
        QFETCH(QString, organisation);
        showWindow();
        logIn(user);
        clickMenuEntry(TFPageMain::P2_Downloads);
        const qint64 sent = FServCon->RestCon().RequestCount();
        qint64 askedWhenClosed = -1;
        const QObject watching; // the watch ends with the test, not with the window
        for (TBindSource* source : child<QWidget>("P2_Downloads")->findChildren<TBindSource*>())
            connect(source, &TBindSource::DataSetChanged, &watching, [&, source] {
                if (!source->DataSet() && askedWhenClosed < 0)
                    askedWhenClosed = FServCon->RestCon().RequestCount() - sent;
            });
        if (organisation.isEmpty())
            clickMenuEntry(TFPageMain::P1_Home);
        else
            chooseOrganisation(organisation);
        QCOMPARE(currentPage(), QStringLiteral("P1_Home"));
        QCOMPARE(askedWhenClosed, 1);
        QCOMPARE(FServCon->RestCon().RequestCount() - sent, 1);
        QVERIFY(!softwareShown().isEmpty());
    }

    // A reload asks for the page's tables before the page lets go of the ones it shows, each once.
    void aReloadAsksForThePagesTablesBeforeItLetsGoOfThem()
    {
        showWindow();
        logIn(QStringLiteral("admin@ps-nord.de"));
        clickMenuEntry(TFPageMain::P3_Costumers);
        auto* customers =
            FWindow->findChild<TFCustomer*>()->findChild<TBindSource*>(QStringLiteral("Customer"));
        const qint64 sent = FServCon->RestCon().RequestCount();
        qint64 askedWhenLetGo = -1;
        const QObject watching; // the watch ends with the test, not with the window
        connect(customers, &TBindSource::DataSetChanged, &watching, [&] {
            if (!customers->DataSet() && askedWhenLetGo < 0)
                askedWhenLetGo = FServCon->RestCon().RequestCount() - sent;
        });
        QTest::keyClick(FWindow.get(), Qt::Key_F5);
        QCOMPARE(askedWhenLetGo, 3);
        QCOMPARE(FServCon->RestCon().RequestCount() - sent, 3);
        QVERIFY(customers->DataSet() && customers->DataSet()->RecordCount() > 0);
    }

    void homePageShowsTheOrganisationsSoftwareAndNews()
    {
        showWindow();
        logIn(QStringLiteral("admin@ps-nord.de"));
        QCOMPARE(softwareShown(), (QStringList{"ZQ Praxis", "ZQ Labor"}));
        auto* home = FWindow->findChild<THomePage*>();
        QVERIFY(FWindow->findChild<QWidget*>(QStringLiteral("WebBrowser1")));
        QCOMPARE(home->NewsShown().path(), QStringLiteral("/News/ZQP/HTML/ZQP.html"));
        auto* combo = child<TMyComboBox>("MyComboBox1");
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_L); // begins no item: left to the combo box, which finds none either
        QCOMPARE(combo->currentText(), QStringLiteral("ZQ Praxis"));
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), QStringLiteral("ZQ Labor"));
        QCOMPARE(FServCon->Table("Software").Value("name").toString(), QStringLiteral("ZQ Labor"));
        QCOMPARE(home->NewsShown().path(), QStringLiteral("/News/ZQL/HTML/ZQL.html"));
    }

    // The program names itself to the desktop as its desktop entry does, and has its icon without a theme.
    void theProgramNamesItselfToTheDesktop()
    {
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("de.zqsoftware.ZQConnect"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("ZQConnect"));
        QVERIFY(QCoreApplication::applicationVersion().contains(
            QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$")));
        QVERIFY(!QGuiApplication::windowIcon().pixmap(48, 48).isNull());
    }

    // The menu's and the header's glyphs are drawn when first shown; they look as an icon of a pixmap does,
    // in every size and mode.
    void menuIconsDrawTheirGlyphs()
    {
        const auto hasInk = [](const QImage& AImage) {
            for (int y = 0; y < AImage.height(); ++y) {
                for (int x = 0; x < AImage.width(); ++x) {
                    if (qAlpha(AImage.pixel(x, y)) > 0)
                        return true;
                }
            }
            return false;
        };
        showWindow();
        showPageArea();
        auto* menu = child<QListWidget>("ListBox1");
        QList<QIcon> icons = {child<QToolButton>("MasterButton")->icon(),
                              child<QToolButton>("BT_OrgaChange")->icon()};
        for (int row = 0; row < menu->count(); ++row) {
            if (!menu->item(row)->icon().isNull()) // an entry without a glyph
                icons << menu->item(row)->icon();
        }
        QCOMPARE(icons.size(), 8);
        for (const QIcon& icon : icons) {
            QCOMPARE(icon.actualSize(QSize(32, 32)), QSize(32, 32));
            QCOMPARE(icon.actualSize(QSize(128, 96)), QSize(64, 64));
            const QImage normal = icon.pixmap(32, 32).toImage();
            QCOMPARE(normal.size(), QSize(32, 32));
            QVERIFY(hasInk(normal));
            QVERIFY(normal != icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage());
        }
    }

    void newsAddress()
    {
        const QUrl address = NewsAddress(QStringLiteral("abc"), QStringLiteral("start"));
        QCOMPARE(address.scheme(), QStringLiteral("http"));
        QCOMPARE(address.path(), QStringLiteral("/News/abc/HTML/start.html"));
        QVERIFY(!address.userName().isEmpty() && !address.password().isEmpty());
    }

    void choosingAnOrganisation()
    {
        showWindow();
        logIn(QStringLiteral("installer@zq-software.de"));
        QCOMPARE(FServCon->OrgaID(), QStringLiteral("1"));
        QCOMPARE(softwareShown().size(), 3);
        // The title bar names the organisation the user works for.
        QVERIFY2(FWindow->windowTitle().endsWith(QStringLiteral(") – ZQ Software GmbH")),
                 qPrintable(FWindow->windowTitle()));
        // On the home page the choice takes effect with the next page change.
        chooseOrganisation(QStringLiteral("MediPartner Süd"));
        QCOMPARE(FServCon->OrgaID(), QStringLiteral("3"));
        QVERIFY(FWindow->windowTitle().endsWith(QStringLiteral(") – MediPartner Süd")));
        QCOMPARE(softwareShown().size(), 3);
        QVERIFY(!child<TMultiView>("MenueOrga")->IsShowed());
        QVERIFY(child<QWidget>("Pager")->isVisible());
        // On a work page it opens the home page for the new organisation.
        clickMenuEntry(TFPageMain::P2_Downloads);
        QCOMPARE(currentPage(), QStringLiteral("P2_Downloads"));
        chooseOrganisation(QStringLiteral("Praxis-Service Nord"));
        QCOMPARE(FServCon->OrgaID(), QStringLiteral("2"));
        QCOMPARE(currentPage(), QStringLiteral("P1_Home"));
        QCOMPARE(softwareShown(), (QStringList{"ZQ Praxis", "ZQ Labor"}));
    }

    void organisationSearchNarrowsTheList()
    {
        showWindow();
        logIn(QStringLiteral("zqxtadmin@zq-software.de"));
        auto* list = child<TListView>("ListView1");
        list->SearchBox()->setText(QStringLiteral("  NORD "));
        QCOMPARE(list->ShownItems(), QList<int>{1});
        QCOMPARE(list->View()->model()->index(0, 0).data().toString(), QStringLiteral("Praxis-Service Nord"));
    }

    // The button acts on the highlighted organisation, however it came to be highlighted.
    void drawerChoosesTheHighlightedOrganisation()
    {
        showWindow();
        logIn(QStringLiteral("installer@zq-software.de"));
        QTest::mouseClick(child<QToolButton>("BT_OrgaChange"), Qt::LeftButton);
        auto* list = child<TListView>("ListView1");
        list->SearchBox()->setText(QStringLiteral("medi"));
        QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
        QCOMPARE(FServCon->OrgaID(), QStringLiteral("3"));

        QTest::mouseClick(child<QToolButton>("BT_OrgaChange"), Qt::LeftButton);
        list->SearchBox()->clear();
        list->View()->setFocus();
        QTest::keyClick(list->View(), Qt::Key_Home);
        QTest::keyClick(list->View(), Qt::Key_Down);
        QCOMPARE(list->View()->currentIndex().data().toString(), QStringLiteral("Praxis-Service Nord"));
        QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
        QCOMPARE(FServCon->OrgaID(), QStringLiteral("2"));
    }

    void refreshListLinksIgnoresCase()
    {
        showWindow();
        logIn(QStringLiteral("admin@ps-nord.de"));
        clickMenuEntry(TFPageMain::P3_Costumers);
        auto* frame = FWindow->findChild<TFCustomer*>();
        TBindSource* customers = frame->findChild<TBindSource*>(QStringLiteral("Customer"));
        QVERIFY(customers->DataSet());
        TListView list;
        new TLinkListControlToField(customers, QStringLiteral("customername"), QString(), &list, frame);
        FServCon->getOneTable("Customer", "SELECT * FROM Customer WHERE orga_id=2", QString());
        QCOMPARE(list.ShownItems().size(), 5);
        customers->DataSet()->SetFilter(QStringLiteral("city=Kiel"));
        customers->DataSet()->SetFiltered(true);
        list.SetListItems({}); // as a list that has not heard of the change
        FWindow->RefreshListLinks(QStringLiteral("customer"));
        QCOMPARE(list.ShownItems().size(), 2);
        // Leaving the page unbinds and closes its tables.
        clickMenuEntry(TFPageMain::P1_Home);
        QVERIFY(!customers->DataSet());
        QVERIFY(!FServCon->Table("Customer").Active());
    }

    void clickingAnEntryOpensItsPage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("header");
        QTest::newRow("Downloads") << 1 << "P2_Downloads"
                                   << "Downloadcenter";
        QTest::newRow("Kunden") << 2 << "P3_Costumers"
                                << "Kundenverwaltung";
        QTest::newRow("Updates") << 3 << "P4_Updates"
                                 << "Updateverwaltung";
        QTest::newRow("Einstellungen") << 4 << "P5_Config"
                                       << "Einstellungen";
    }

    void clickingAnEntryOpensItsPage()
    {
        QFETCH(int, index);
        QFETCH(QString, page);
        QFETCH(QString, header);
        showWindow();
        logIn(QStringLiteral("admin@ps-nord.de"));
        // What the user sees while the page's tables load: its header and the wait cursor, and no repaint
        // of the window. Once its tables are in, the page is drawn, with no input asking for it.
        QStringList duringCalls;
        TPaintCounter paints(FWindow.get());
        TPaintCounter pageAfterLoads(child<QStackedWidget>("Pager")->widget(index));
        connect(&FServCon->RestCon(), &TRestConnection::Waiting, FWindow.get(), [&](bool AWaiting) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            paints.counting = AWaiting;
            pageAfterLoads.counting = !AWaiting;
            if (AWaiting)
                duringCalls << this->header() + (cursor && cursor->shape() == Qt::WaitCursor ? "|wait" : "|");
        });
        clickMenuEntry(index);
        QCOMPARE(duringCalls.size(), 1); // the page's tables in one round trip
        QCOMPARE(duringCalls, QStringList(duringCalls.size(), header + "|wait"));
        QCOMPARE(paints.count, 0);
        QTRY_VERIFY(pageAfterLoads.count > 0);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(currentPage(), page);
        QCOMPARE(this->header(), header);
        QCOMPARE(FConfig->ConfigFile().LastTabIndex(), index);
        QVERIFY(!child<TMultiView>("MenueMain")->IsShowed());
        QVERIFY(child<QWidget>("Pager")->isVisible());

        clickMenuEntry(0);
        QCOMPARE(currentPage(), QStringLiteral("P1_Home"));
        QCOMPARE(this->header(), QStringLiteral("News"));
        QCOMPARE(FConfig->ConfigFile().LastTabIndex(), 0);
    }

    void entryOfThePageShownStoresItsIndexButChangesNoPage()
    {
        showWindow();
        showPageArea();
        FConfig->ConfigFile().SetLastTabIndex(3);
        clickMenuEntry(0);
        QCOMPARE(currentPage(), QStringLiteral("P1_Home"));
        QCOMPARE(header(), QStringLiteral("Artikelsuche")); // no page change ran
        QCOMPARE(FConfig->ConfigFile().LastTabIndex(), 0);
        QVERIFY(!child<TMultiView>("MenueMain")->IsShowed());
    }

    void sixthPageKeepsTheHeader()
    {
        showWindow();
        logIn(QStringLiteral("admin@ps-nord.de"));
        clickMenuEntry(2);
        FWindow->MenuEntryClick(TFPageMain::P6_CustomerOverview);
        QCOMPARE(currentPage(), QStringLiteral("P6_CustomerOverview"));
        QCOMPARE(header(), QStringLiteral("Kundenverwaltung"));
        QCOMPARE(FConfig->ConfigFile().LastTabIndex(), 2); // the selected entry is still "Kunden"
        clickMenuEntry(4);
        QCOMPARE(header(), QStringLiteral("Einstellungen"));
    }

    void handlerWithoutSelectedEntryStoresMinusOne()
    {
        showWindow();
        logIn(QStringLiteral("admin@ps-nord.de")); // the page loads its tables
        child<QListWidget>("ListBox1")->clearSelection();
        FWindow->MenuEntryClick(TFPageMain::P4_Updates);
        QCOMPARE(currentPage(), QStringLiteral("P4_Updates"));
        QCOMPARE(header(), QStringLiteral("Updateverwaltung"));
        QCOMPARE(FConfig->ConfigFile().LastTabIndex(), -1);
    }

    // An error in a page change ends that handler only: it is shown, and the click that caused it goes on
    // to fold the menu over the shown page.
    void anErrorInAPageChangeLeavesTheWindowSound()
    {
        showWindow();
        logIn(QStringLiteral("admin@ps-nord.de"));
        clickMenuEntry(TFPageMain::P2_Downloads);
        FServCon->RestCon().Port = 1; // the server is lost
        FServCon->RestCon().DropSession();
        TMessageBoxCatcher catcher;
        clickMenuEntry(TFPageMain::P1_Home);
        QTRY_VERIFY(catcher.Caught());
        QVERIFY2(catcher.Text().contains(QStringLiteral("nicht erreichbar")), qPrintable(catcher.Text()));
        QCOMPARE(currentPage(), QStringLiteral("P1_Home"));
        QVERIFY(!child<TMultiView>("MenueMain")->IsShowed());
        QVERIFY(child<QWidget>("Pager")->isVisible());
        FServer->Aim(FServCon->RestCon());
    }

    // Choosing another organisation while the server is lost leaves a window about one organisation: the
    // title names it, the heading is the home page's, no news of the one before stay, the bar offers to
    // load again, and "Home" loads again once the server is back.
    void aFailedOrganisationSwitchLeavesATrueWindow()
    {
        showWindow();
        logIn(QStringLiteral("zqxtadmin@zq-software.de"));
        QTRY_VERIFY(child<THomePage>("HomePage")->NewsShown().path().startsWith(QStringLiteral("/News/")));
        clickMenuEntry(TFPageMain::P4_Updates);
        QCOMPARE(header(), QStringLiteral("Updateverwaltung"));
        FServCon->RestCon().Port = 1; // the server is lost
        FServCon->RestCon().DropSession();
        {
            TMessageBoxCatcher catcher;
            chooseOrganisation(QStringLiteral("MediPartner Süd"));
            QTRY_VERIFY(catcher.Caught());
        }
        QCOMPARE(currentPage(), QStringLiteral("P1_Home"));
        QVERIFY(FWindow->windowTitle().endsWith(QStringLiteral(") – MediPartner Süd")));
        QCOMPARE(header(), QStringLiteral("News"));
        QCOMPARE(softwareShown(), QStringList());
        QVERIFY(!child<THomePage>("HomePage")->NewsShown().path().startsWith(QStringLiteral("/News/")));
        QVERIFY(child<QWidget>("P_LoadFailed")->isVisible());

        FServer->Aim(FServCon->RestCon());
        clickMenuEntry(TFPageMain::P1_Home);
        QVERIFY(!child<QWidget>("P_LoadFailed")->isVisible());
        const QStringList reloaded = softwareShown();
        QVERIFY(!reloaded.isEmpty());
        // The same as the home page shows when entered afresh.
        clickMenuEntry(TFPageMain::P2_Downloads);
        clickMenuEntry(TFPageMain::P1_Home);
        QCOMPARE(softwareShown(), reloaded);
        QCOMPARE(FServCon->OrgaID(), QStringLiteral("3"));
    }

    // A newer copy lies in the update folder, but the updater cannot be had: nothing the user could change,
    // so no message box; the window sets itself up with the version it has.
    void aCheckWithoutUpdaterLetsTheWindowGoOn()
    {
        QTemporaryDir programFolder;
        WriteVersionedCopy(QCoreApplication::applicationFilePath(),
                           programFolder.filePath(QStringLiteral("ZQConnect.1_00001")),
                           QStringLiteral("1.0.0.1"));
        const QString downloadServer = DownloadServer::Address();
        DownloadServer::SetAddress(QStringLiteral("http://u:p@127.0.0.1:1"));
        TZQConnector connector(programFolder.filePath(QStringLiteral("ZQConnect")));
        TMessageBoxCatcher catcher;
        FWindow = std::make_unique<TFPageMain>(*FConfig, connector, *FServCon);
        DownloadServer::SetAddress(downloadServer);
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        QVERIFY(child<QWidget>("P_Login")->isVisible());
        QVERIFY(!child<QWidget>("L_Main")->isVisible());
        logIn(QStringLiteral("admin@ps-nord.de"));
        QVERIFY(child<QWidget>("L_Main")->isVisible());
        QVERIFY(!catcher.Caught());
    }

    void openMenusHideThePages()
    {
        showWindow();
        showPageArea();
        auto* menu = child<TMultiView>("MenueMain");
        auto* drawer = child<TMultiView>("MenueOrga");
        auto* pager = child<QWidget>("Pager");
        QCOMPARE(menu->width(), 48);
        QVERIFY(menu->isVisible());
        QVERIFY(!drawer->isVisible());

        QTest::mouseClick(child<QToolButton>("MasterButton"), Qt::LeftButton);
        QCOMPARE(menu->width(), 250);
        QVERIFY(!pager->isVisible());
        // A click beside the open menu folds it.
        const QList<QWidget*> scrims = FWindow->findChildren<QWidget*>(QStringLiteral("Scrim"));
        const auto shown =
            std::find_if(scrims.begin(), scrims.end(), [](QWidget* AScrim) { return AScrim->isVisible(); });
        QVERIFY(shown != scrims.end());
        QTest::mouseClick(*shown, Qt::LeftButton, {}, QPoint(400, 100));
        QCOMPARE(menu->width(), 48);
        QVERIFY(pager->isVisible());

        QTest::mouseClick(child<QToolButton>("BT_OrgaChange"), Qt::LeftButton);
        QVERIFY(drawer->isVisible());
        QCOMPARE(drawer->width(), 489);
        QCOMPARE(drawer->geometry().right(), drawer->parentWidget()->rect().right());
        QVERIFY(!pager->isVisible());
        QTest::mouseClick(child<QToolButton>("BT_OrgaChange"), Qt::LeftButton);
        QVERIFY(!drawer->isVisible());
        QVERIFY(pager->isVisible());
    }

    void closingWritesTheConfigurationTwice()
    {
        showWindow();
        logIn(QStringLiteral("admin@ps-nord.de"));
        clickMenuEntry(2);
        const QString path = FConfig->PathConfigFile();
        FWindow->close();
        QCOMPARE(decryptedFile(path), FConfig->ConfigFile().ToJsonText());
        QVERIFY(decryptedFile(path).contains(QStringLiteral("\"lastTabIndex\":2")));
        QVERIFY(QFile::remove(path));
        FWindow.reset();
        QCOMPARE(decryptedFile(path), FConfig->ConfigFile().ToJsonText());
    }

    void failedSaveOnCloseIsShown()
    {
        FConfig = std::make_unique<TZQCConfig>(FDir.filePath(QStringLiteral("gone/PLXConfig.conf")));
        showWindow();
        TMessageBoxCatcher catcher;
        FWindow->close();
        QTRY_VERIFY(catcher.Caught());
        QVERIFY2(catcher.Text().startsWith(QStringLiteral("Die Konfigurationsdatei")),
                 qPrintable(catcher.Text()));
        QVERIFY(!FWindow->isVisible());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Die Konfigurationsdatei")));
        FWindow.reset();
    }
};

ZQ_GUI_TEST_MAIN(TestPageMain)
#include "tst_pagemain.moc"
