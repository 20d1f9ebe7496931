#include "app/PageMain.h"
#include "platform/widgets/ListView.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/MainWindowHarness.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QListView>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Every page as a screen reader reads it, through the real accessibility layer (AT-SPI): each interactive
// control has a name, no two in a window share one, and the lists' item buttons are offered as actions of
// their items. Run by with_accessibility.sh.
class TestAccessibility : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;
    std::unique_ptr<TMainWindowHarness> FWindow;

    // What the checker finds wrong in this program's windows now. It asks this process over D-Bus, so the
    // event loop runs while it reads.
    QStringList faults()
    {
        QStringList arguments = {QStringLiteral(ZQ_ACCESSIBLE_NAMES_SCRIPT),
                                 QString::number(QCoreApplication::applicationPid())};
        for (const TListView* list : FWindow->Window().findChildren<TListView*>()) {
            if (list->isVisible() && !list->ItemButton().isEmpty())
                arguments << QStringLiteral("--item-action")
                          << list->View()->accessibleName() + QLatin1Char('=') + list->ItemButton();
        }
        // The program joins the accessibility bus a moment after its start: the first reads may miss it.
        constexpr int NotOnTheBus = 2;
        QProcess checker;
        for (int attempt = 0; attempt < 20; ++attempt) {
            QEventLoop wait;
            connect(&checker, &QProcess::finished, &wait, &QEventLoop::quit);
            QTimer::singleShot(60000, &wait, &QEventLoop::quit);
            checker.start(QStringLiteral("/usr/bin/python3"), arguments);
            wait.exec();
            if (checker.state() != QProcess::NotRunning || checker.exitCode() != NotOnTheBus)
                break;
            QTest::qWait(100);
        }
        if (checker.state() != QProcess::NotRunning || checker.exitCode() != 0)
            return {QStringLiteral("the checker failed: ") +
                    QString::fromUtf8(checker.readAllStandardError())};
        QStringList lines =
            QString::fromUtf8(checker.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (lines.isEmpty() || lines.takeFirst() == QLatin1String("windows: 0"))
            return {QStringLiteral("no window of the program was read")};
        return lines;
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
        FWindow = std::make_unique<TMainWindowHarness>(*FServer);
    }

    void theLoginBar()
    {
        FWindow->Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&FWindow->Window()));
        const QStringList found = faults();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void everyPage_data() { TMainWindowHarness::AddEveryPage(); }

    void everyPage()
    {
        QFETCH(int, page);
        if (!FWindow->Window().Connected())
            QVERIFY(FWindow->LogIn(QStringLiteral("zqxtadmin@zq-software.de")));
        FWindow->OpenPage(page);
        const QStringList found = faults();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void theOrganisationDrawer()
    {
        QTest::mouseClick(FWindow->Child<QToolButton>(QStringLiteral("BT_OrgaChange")), Qt::LeftButton);
        const QStringList found = faults();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

ZQ_GUI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
