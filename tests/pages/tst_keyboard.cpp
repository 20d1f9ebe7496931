#include "app/PageMain.h"
#include "download/DownloadServer.h"
#include "download/DownloadUrls.h"
#include "download/window/URLDownloader.h"
#include "pages/FDownloads.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/MultiView.h"
#include "server/ServerConnection.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/ListViewDriver.h"
#include "tests/testsupport/MainWindowHarness.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace ListViewDriver;

namespace {

QWidget* focused()
{
    return QApplication::focusWidget();
}

// Where a control stands in the window.
QRect placeOf(const QWidget* AWidget)
{
    return QRect(AWidget->mapTo(AWidget->window(), QPoint(0, 0)), AWidget->size());
}

// Answers, by keys alone, what comes up while a download runs: Return on whatever has the focus in a message
// box or in a download window that waits on its final page, once each. Notes the button that had the focus.
class TKeyboardUserStandIn : public QObject
{
public:
    TKeyboardUserStandIn()
    {
        connect(&FTimer, &QTimer::timeout, this, [this] {
            QWidget* window = QApplication::activeModalWidget();
            if (!qobject_cast<QMessageBox*>(window)) {
                window = nullptr;
                for (QWidget* candidate : QApplication::topLevelWidgets()) {
                    auto* downloader = qobject_cast<TFURLDownloader*>(candidate);
                    if (downloader && downloader->findChild<QWidget*>("P2_Finish")->isVisible())
                        window = downloader;
                }
            }
            // Once per window, as a user presses: a button's press takes a moment.
            if (!window || FAnswered.contains(window))
                return;
            // The window takes the keyboard when it has come up; one that has not within a while never will.
            if (window != FWaitingFor) {
                FWaitingFor = window;
                FPatience.setRemainingTime(5000);
            }
            auto* button = qobject_cast<QAbstractButton*>(focused());
            const bool hasTheKeyboard = button && window->isAncestorOf(button);
            if (!hasTheKeyboard && !FPatience.hasExpired())
                return;
            FAnswered << window;
            if (!hasTheKeyboard) {
                Focused << QStringLiteral("no button of the window");
                window->close(); // where the keyboard cannot, so that the test goes on to fail
                return;
            }
            // The button as a screen reader names it.
            Focused << (button->accessibleName().isEmpty() ? button->text() : button->accessibleName());
            QTest::keyClick(button, Qt::Key_Return);
        });
        FTimer.start(20);
    }
    QStringList Focused;

private:
    QTimer FTimer;
    QList<QPointer<QWidget>> FAnswered;
    QPointer<QWidget> FWaitingFor;
    QDeadlineTimer FPatience;
};

} // namespace

// Every page and every action by the keyboard alone, as a user without a mouse works.
class TestKeyboard : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;
    std::unique_ptr<TMainWindowHarness> FMain;

    void logIn(const QString& AEmail)
    {
        QVERIFY(FMain->LogIn(AEmail));
        QVERIFY(FMain->ActivateWindow());
    }
    void press(Qt::Key AKey) { QTest::keyClick(focused(), AKey); }
    // Tabs forward until the control of that name has the focus; the test ends when a round does not
    // reach it.
    void tabTo(const QString& AName)
    {
        for (int i = 0; i < 80 && focused()->objectName() != AName; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), AName);
    }
    // Opens a page through the main menu by keys: the menu button, arrows to the entry, Return.
    void openPageByKeys(int AIndex)
    {
        FMain->Child<QToolButton>("MasterButton")->setFocus();
        press(Qt::Key_Space);
        auto* menu = FMain->Child<QListWidget>("ListBox1");
        QCOMPARE(focused(), menu);
        QTest::keyClick(menu, Qt::Key_Home);
        for (int i = 0; i < AIndex; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(FMain->Child<QStackedWidget>("Pager")->currentIndex(), AIndex);
        QVERIFY(!FMain->Child<TMultiView>("MenueMain")->IsShowed());
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
        DownloadServer::SetAddress(FServer->DownloadAddress());
    }

    void init() { FMain = std::make_unique<TMainWindowHarness>(*FServer); }
    void cleanup() { FMain.reset(); }

    // Return, Enter and Space open the highlighted entry and leave the keyboard in the page; Escape folds
    // the menu and gives the keyboard back to its button.
    void mainMenuByKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void mainMenuByKeys()
    {
        QFETCH(int, key);
        logIn(QStringLiteral("admin@ps-nord.de"));
        auto* button = FMain->Child<QToolButton>("MasterButton");
        auto* menu = FMain->Child<TMultiView>("MenueMain");
        button->setFocus();
        press(Qt::Key_Space);
        QVERIFY(menu->IsShowed());
        press(Qt::Key_Escape);
        QVERIFY(!menu->IsShowed());
        QCOMPARE(focused(), button);

        press(Qt::Key_Space);
        auto* entries = FMain->Child<QListWidget>("ListBox1");
        QTest::keyClick(entries, Qt::Key_Home);
        QTest::keyClick(entries, Qt::Key_Down);
        QTest::keyClick(entries, Qt::Key_Down);
        QTest::keyClick(entries, Qt::Key(key));
        QCOMPARE(FMain->Child<QStackedWidget>("Pager")->currentIndex(), int(TFPageMain::P3_Costumers));
        QVERIFY(!menu->IsShowed());
        QVERIFY(FMain->Child<QWidget>("FCustomer")->isAncestorOf(focused()));
    }

    // The organisation drawer: opened by its button with the keyboard in its search box, a choice by
    // typing and Tab, Escape folds it.
    void organisationDrawerByKeys()
    {
        logIn(QStringLiteral("installer@zq-software.de"));
        auto* drawer = FMain->Child<TMultiView>("MenueOrga");
        FMain->Child<QToolButton>("BT_OrgaChange")->setFocus();
        press(Qt::Key_Space);
        QVERIFY(drawer->IsShowed());
        press(Qt::Key_Escape);
        QVERIFY(!drawer->IsShowed());

        press(Qt::Key_Space);
        auto* organisations = FMain->Child<TListView>("ListView1");
        QCOMPARE(focused(), organisations->SearchBox());
        QTest::keyClicks(focused(), QStringLiteral("Medi"));
        tabTo(QStringLiteral("Button1"));
        press(Qt::Key_Space);
        QVERIFY(!drawer->IsShowed());
        QCOMPARE(FMain->ServCon().OrgaID(), QStringLiteral("3"));
    }

    // The buttons inside list items answer Return and Space: a customer released to an update, and given
    // to a practice user.
    void itemButtonsByKeys()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        openPageByKeys(TFPageMain::P4_Updates);
        auto* customers = FMain->Child<TListView>("LV_Customer", "FUpdates");
        customers->SearchBox()->setFocus();
        QTest::keyClicks(focused(), QStringLiteral("Ostufer"));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), customers->View());
        QCOMPARE(CurrentText(customers), QStringLiteral("MVZ Ostufer"));
        press(Qt::Key_Space);
        QCOMPARE(FServer->Sql(
                     "SELECT count(*) FROM Conupversionpraxis WHERE updateversion_id=1 AND customer_id=3"),
                 QByteArray("1"));
        auto* released = FMain->Child<TListView>("LV_Conupversionpraxis");
        released->View()->setFocus();
        QTest::keyClick(released->View(), Qt::Key_End);
        QCOMPARE(CurrentText(released), QStringLiteral("MVZ Ostufer"));
        press(Qt::Key_Return);
        QCOMPARE(FServer->Sql("SELECT count(*) FROM Conupversionpraxis WHERE customer_id=3"),
                 QByteArray("0"));

        openPageByKeys(TFPageMain::P5_Config);
        auto* users = FMain->Child<TListView>("LV_OrgaUser");
        users->SearchBox()->setFocus();
        QTest::keyClicks(focused(), QStringLiteral("Paula"));
        auto* free = FMain->Child<TListView>("LV_Customer", "FConfig");
        free->View()->setFocus();
        QTest::keyClick(free->View(), Qt::Key_Home);
        const QString first = CurrentText(free);
        press(Qt::Key_Enter);
        QVERIFY(ShownTexts(FMain->Child<TListView>("LV_Concustomeruser")).contains(first));
        FServer->Sql("DELETE FROM Concustomeruser WHERE customer_id NOT IN (1, 3)");
    }

    // A customer edited without the mouse: Tab to the field, type, Tab to the navigator's post button and
    // press it.
    void customerEditedByKeys()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        openPageByKeys(TFPageMain::P3_Costumers);
        tabTo(QStringLiteral("E_phone"));
        static_cast<QLineEdit*>(focused())->selectAll();
        QTest::keyClicks(focused(), QStringLiteral("0431 555"));
        press(Qt::Key_Tab);
        tabTo(QStringLiteral("BT_Post"));
        press(Qt::Key_Space);
        QCOMPARE(FMain->ServCon().Table(QStringLiteral("Customer")).State(), TDataTable::TState::Browse);
        QCOMPARE(FServer->Sql("SELECT phone FROM Customer WHERE id=1"), QByteArray("0431 555"));
        FServer->Sql("UPDATE Customer SET phone='0431 11223' WHERE id=1");
    }

    // A download without the mouse: the file found by typing and added by its "+", the folder typed, the
    // download started by its button; the message about a missing file and the download window that waits
    // with its errors each have the focus on a button, and Return closes them.
    void aDownloadByKeys()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        openPageByKeys(TFPageMain::P2_Downloads);
        FMain->Child<TFDownloads>("FDownloads")->ADD_ULRItem(DownloadUrls::FileURL("Praxis", "Fehlt.exe"));
        auto* files = FMain->Child<TListView>("LV_Filename");
        QTest::keyClick(focused(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(focused(), files->SearchBox());
        QTest::keyClicks(focused(), QStringLiteral("Handbuch"));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), files->View());
        press(Qt::Key_Space);
        QTemporaryDir folder;
        tabTo(QStringLiteral("E_PathDownload"));
        QTest::keyClicks(focused(), folder.path());
        tabTo(QStringLiteral("BT_Download"));
        TKeyboardUserStandIn user;
        press(Qt::Key_Space);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"ZQPraxisHandbuch.pdf"});
        QCOMPARE(user.Focused, (QStringList{"OK", "Schließen"}));
    }

    // Ctrl+F goes to the page's search box, F5 loads the page's table again, Ctrl+Q closes the window.
    void theShortcutsUsersExpect()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        openPageByKeys(TFPageMain::P3_Costumers);
        auto* customers = FMain->Child<TListView>("LV_Customer", "FCustomer");
        QTest::keyClick(focused(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(focused(), customers->SearchBox());

        const QByteArray city = FServer->Sql("SELECT city FROM Customer WHERE id=1");
        FServer->Sql("UPDATE Customer SET city='Husum' WHERE id=1");
        press(Qt::Key_F5);
        TDataTable& table = FMain->ServCon().Table(QStringLiteral("Customer"));
        QVERIFY(table.Locate(QStringLiteral("id"), 1));
        QCOMPARE(table.Value(QStringLiteral("city")).toString(), QStringLiteral("Husum"));
        FServer->Sql("UPDATE Customer SET city='" + QString::fromUtf8(city) + "' WHERE id=1");

        QTest::keyClick(focused(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!FMain->Window().isVisible());
    }

    // Tab walks each page in reading order: every next control stands below the one before or in a
    // column to its right, never back above and to the left.
    void tabOrderIsReadingOrder_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("Downloads") << int(TFPageMain::P2_Downloads);
        QTest::newRow("Kunden") << int(TFPageMain::P3_Costumers);
        QTest::newRow("Updates") << int(TFPageMain::P4_Updates);
        QTest::newRow("Einstellungen") << int(TFPageMain::P5_Config);
    }

    void tabOrderIsReadingOrder()
    {
        QFETCH(int, page);
        logIn(QStringLiteral("admin@ps-nord.de"));
        openPageByKeys(page);
        QWidget* pageWidget = FMain->Child<QStackedWidget>("Pager")->currentWidget();
        QWidget* previous = focused();
        QVERIFY(pageWidget->isAncestorOf(previous));
        int visited = 1;
        for (; visited < 60; ++visited) {
            press(Qt::Key_Tab);
            QWidget* next = focused();
            if (!pageWidget->isAncestorOf(next))
                break;
            const QRect before = placeOf(previous), now = placeOf(next);
            QVERIFY2(
                now.top() >= before.top() || now.left() >= before.right(),
                qPrintable(QStringLiteral("%1 before %2").arg(previous->objectName(), next->objectName())));
            previous = next;
        }
        QVERIFY(visited > 3);
    }

    // Walking a page's fields with Tab alone, then leaving it, changes nothing in the database: a field
    // that holds no value and is left empty is no edit.
    void tabbingThroughChangesNothing_data() { tabOrderIsReadingOrder_data(); }

    void tabbingThroughChangesNothing()
    {
        QFETCH(int, page);
        logIn(QStringLiteral("admin@ps-nord.de"));
        const QByteArray before = FServer->Sql(QStringLiteral(".dump"));
        openPageByKeys(page);
        QWidget* pageWidget = FMain->Child<QStackedWidget>("Pager")->currentWidget();
        for (int visited = 0; visited < 60 && pageWidget->isAncestorOf(focused()); ++visited)
            press(Qt::Key_Tab);
        openPageByKeys(TFPageMain::P1_Home);
        QVERIFY(FServer->Sql(QStringLiteral(".dump")) == before);
    }

    // Return and Enter act on the button the user stands on, as Space does.
    void returnPressesTheFocusedButton()
    {
        FMain->Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&FMain->Window()));
        QVERIFY(FMain->ActivateWindow());
        FMain->Child<QLineEdit>("E_EMail")->setText(QStringLiteral("admin@ps-nord.de"));
        FMain->Child<QLineEdit>("E_Pass")->setText(QLatin1String(TServerFixture::DemoPassword));
        FMain->Child<QPushButton>("BT_Login")->setFocus();
        press(Qt::Key_Return);
        QTRY_VERIFY(FMain->Window().Connected());
    }

    // Return in the drawer's list takes the highlighted organisation.
    void returnInTheDrawersListChooses()
    {
        logIn(QStringLiteral("installer@zq-software.de"));
        FMain->Child<QToolButton>("BT_OrgaChange")->setFocus();
        press(Qt::Key_Space);
        QTest::keyClicks(focused(), QStringLiteral("Medi"));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), FMain->Child<TListView>("ListView1")->View());
        press(Qt::Key_Return);
        QVERIFY(!FMain->Child<TMultiView>("MenueOrga")->IsShowed());
        QCOMPARE(FMain->ServCon().OrgaID(), QStringLiteral("3"));
    }

    // One Tab leaves the date field; its day, month and year are reached by the arrows and by typing.
    void oneTabLeavesTheDateField()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        openPageByKeys(TFPageMain::P4_Updates);
        auto* date = FMain->Child<QWidget>("CB_Date");
        date->setFocus();
        press(Qt::Key_Tab);
        QVERIFY(focused() != date && !date->isAncestorOf(focused()));
    }

    // After a deletion the keyboard goes on in the page's list, not wherever the focus falls.
    void aDeletionLeavesTheFocusInTheList()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        openPageByKeys(TFPageMain::P4_Updates);
        auto* remove = FMain->Child<QToolButton>("BT_DeleteUpdate");
        remove->setFocus();
        const QByteArray before = FServer->Sql("SELECT count(*) FROM Updateversion");
        press(Qt::Key_Space);
        QVERIFY(FServer->Sql("SELECT count(*) FROM Updateversion") != before);
        QCOMPARE(focused(), FMain->Child<TListView>("LV_Updateversion")->View());
    }

    // A list framed in the highlight colour while it has the focus, and only then, from its first focus on.
    void theFocusedListIsFramed()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        openPageByKeys(TFPageMain::P4_Updates);
        QWidget* list = FMain->Child<TListView>("LV_Updateversion")->View();
        const QColor highlight = list->palette().color(QPalette::Highlight);
        const auto topEdge = [list] {
            return list->grab().toImage().pixelColor(list->width() / 2, 0);
        };
        auto* button = FMain->Child<QToolButton>("BT_DeleteUpdate");
        button->setFocus();
        QVERIFY(topEdge() != highlight);
        for (int round = 0; round < 2; ++round) {
            list->setFocus();
            QCOMPARE(topEdge(), highlight);
            button->setFocus();
            QVERIFY(topEdge() != highlight);
        }
    }
};

ZQ_GUI_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
