/*
 * Drives the customer page through a relay placed between the client and the REST server, so the
 * relay can stop passing an answer partway through. init makes a fresh relay and window for each
 * test and points the connection's REST port at the relay before logging in; cleanup destroys both
 * again. One test cancels the wait dialog and reloads by opening the page from its menu entry
 * again. The other lets a refresh stall until it ends by itself, then checks that the rows shown
 * before it remain and that the next refresh fetches new data.
 */
#include "app/PageMain.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/Navigator.h"
#include "server/ServerConnection.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/HoldingRelay.h"
#include "tests/testsupport/ListViewDriver.h"
#include "tests/testsupport/MainWindowHarness.h"
#include "tests/testsupport/MessageBoxCatcher.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

using namespace ListViewDriver;

namespace {

// Presses "Abbrechen" in the window that shows a long server call, once it appears.
class TCancelWhenShown : public QObject
{
public:
    TCancelWhenShown()
    {
        // Polls every 20 ms because the test body is blocked inside OpenPage while the modal wait
        // dialog shows; the timer stops after the first press, so the button is clicked only once.
        connect(&FTimer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() == QLatin1String("FServerWait")) {
                FPressed = true;
                FTimer.stop();
                modal->findChild<QPushButton*>(QStringLiteral("BT_CancelLoad"))->click();
            }
        });
        FTimer.start(20);
    }
    bool Pressed() const { return FPressed; }

private:
    QTimer FTimer;
    bool FPressed = false;
};

} // namespace

// A server that stops sending in the middle of an answer never holds the window: the user cancels the
// load, or it ends by itself when nothing arrives for a while; the page says what failed and loads again
// when asked.
class TestSlowServer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;
    std::unique_ptr<THoldingRelay> FRelay;
    std::unique_ptr<TMainWindowHarness> FMain;

    TListView* customers() { return FMain->Child<TListView>("LV_Customer"); }
    QWidget* loadFailed() { return FMain->Child<QWidget>("P_LoadFailed"); }
    QToolButton* refresh() { return FMain->Child<TNavigator>("NavCustomer")->Button(TNavigator::Refresh); }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
    }

    void init()
    {
        FRelay = std::make_unique<THoldingRelay>(FServer->RestPort());
        FMain = std::make_unique<TMainWindowHarness>(*FServer);
        // Must be set before LogIn, so that every request of the session, the login included, goes
        // through the relay.
        FMain->ServCon().RestCon().Port = FRelay->serverPort();
        QVERIFY(FMain->LogIn(QStringLiteral("admin@ps-nord.de")));
    }

    void cleanup()
    {
        // Reset in this order: the window, whose connection points at the relay, is gone before
        // the relay is.
        FMain.reset();
        FRelay.reset();
    }

    void cancelledLoadLoadsAgainFromItsMenuEntry()
    {
        // OpenPage has returned only once the wait dialog was cancelled, so Pressed is checked at
        // once; the message box reporting the cancel may come later, hence QTRY_VERIFY.
        FRelay->HoldAfter(100);
        {
            TCancelWhenShown canceller;
            TMessageBoxCatcher catcher;
            FMain->OpenPage(TFPageMain::P3_Costumers);
            QVERIFY(canceller.Pressed());
            QTRY_VERIFY(catcher.Caught());
            QCOMPARE(catcher.Text(), QStringLiteral("Die Anfrage an den Server wurde abgebrochen."));
        }
        QVERIFY(loadFailed()->isVisible());
        QVERIFY(refresh()->isEnabled());
        QCOMPARE(ShownTexts(customers()), QStringList());

        // After HoldAfter(-1), the second load is expected to deliver all five customer rows and
        // hide the failure panel.
        FRelay->HoldAfter(-1);
        FMain->OpenPage(TFPageMain::P3_Costumers);
        QVERIFY(!loadFailed()->isVisible());
        QCOMPARE(ShownTexts(customers()).size(), 5);
    }

    void stalledRefreshEndsByItselfAndKeepsTheRows()
    {
        FMain->OpenPage(TFPageMain::P3_Costumers);
        const QStringList shown = ShownTexts(customers());
        QCOMPARE(shown.size(), 5);
        FRelay->HoldAfter(0);
        {
            TMessageBoxCatcher catcher(QMessageBox::Ok, 30);
            QTest::mouseClick(refresh(), Qt::LeftButton);
            // The wait of up to 30000 ms is twice the 15 seconds without data after which the
            // message says the load ended.
            QTRY_VERIFY_WITH_TIMEOUT(catcher.Caught(), 30000);
            QVERIFY2(catcher.Text().startsWith(QStringLiteral("Der Server hat 15 Sekunden lang keine Daten")),
                     qPrintable(catcher.Text()));
        }
        // A stalled refresh leaves the earlier rows in the list instead of clearing it.
        QCOMPARE(ShownTexts(customers()), shown);

        // The page's refresh tries again.
        FRelay->HoldAfter(-1);
        // Renaming a row directly in the database lets the next refresh prove that it fetched new
        // data rather than showing the kept rows.
        FServer->Sql("UPDATE Customer SET customername='Praxis Dr. Bergmann' WHERE id=1");
        QTest::mouseClick(refresh(), Qt::LeftButton);
        QVERIFY(ShownTexts(customers()).contains(QStringLiteral("Praxis Dr. Bergmann")));
    }
};

ZQ_GUI_TEST_MAIN(TestSlowServer)
#include "tst_slowserver.moc"
