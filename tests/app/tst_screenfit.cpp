/*
 * Opens each page of the logged-in main window in turn and checks that the layout's total minimum
 * size fits inside the available geometry of the window's screen. One server fixture and one
 * window harness are built and logged in once in initTestCase, so every data row reuses the same
 * session. A failing row reports the minimum size, the screen size and the scale factor in its
 * message.
 */
#include "app/PageMain.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/MainWindowHarness.h"

#include <QLayout>
#include <QScreen>
#include <QTest>

// The window fits a 1280 x 800 screen at the scaling the test runs with (QT_SCALE_FACTOR): every page
// scrolls or reflows instead of growing the window past the screen's edge.
class TestScreenFit : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;
    std::unique_ptr<TMainWindowHarness> FWindow;

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
        FWindow = std::make_unique<TMainWindowHarness>(*FServer);
        QVERIFY(FWindow->LogIn(QStringLiteral("zqxtadmin@zq-software.de")));
    }

    // Each data row supplies one page number, which QFETCH(int, page) below reads by that column
    // name.
    void everyPageFitsTheScreen_data() { TMainWindowHarness::AddEveryPage(); }

    void everyPageFitsTheScreen()
    {
        QFETCH(int, page);
        FWindow->OpenPage(page);
        TFPageMain& window = FWindow->Window();
        const QSize screen = window.screen()->availableGeometry().size();
        // totalMinimumSize includes the layout's margins, so it is the smallest size the current
        // page lets the window shrink to; a page that scrolls or reflows keeps it small.
        const QSize least = window.layout()->totalMinimumSize();
        QVERIFY2(least.width() <= screen.width() && least.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1 x %2 on a screen of %3 x %4 at scale %5")
                                .arg(least.width())
                                .arg(least.height())
                                .arg(screen.width())
                                .arg(screen.height())
                                .arg(qEnvironmentVariable("QT_SCALE_FACTOR"))));
    }
};

ZQ_GUI_TEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
