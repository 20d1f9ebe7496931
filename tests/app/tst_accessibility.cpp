#include "app/PageMain.h"
#include "platform/widgets/ListView.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/MainWindowHarness.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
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

    // A reader hears what is typed into the e-mail field, and of the password only as many dots: neither
    // its text events nor its text carry a character of it.
    void aPasswordReachesNoReader()
    {
        QProcess listener;
        listener.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ZQ_TEXT_EVENTS_SCRIPT), QString::number(QCoreApplication::applicationPid())});
        QVERIFY(listener.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(listener.canReadLine(), 30000);
        QCOMPARE(listener.readLine().trimmed(), QByteArray("listening"));

        auto* email = FWindow->Child<QLineEdit>(QStringLiteral("E_EMail"));
        auto* password = FWindow->Child<QLineEdit>(QStringLiteral("E_Pass"));
        email->clear();
        password->clear();
        QTest::mouseClick(email, Qt::LeftButton);
        QTest::keyClicks(email, QStringLiteral("probe@zq.de"));
        QTest::mouseClick(password, Qt::LeftButton);
        QTest::keyClicks(password, QStringLiteral("qwxyz"));
        QTest::keyClick(password, Qt::Key_Backspace);
        password->setText(QStringLiteral("qwxyzv"));
        // The listener asks this process over D-Bus for the password's text: the event loop runs meanwhile.
        QTest::qWait(500);
        listener.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(listener.state() == QProcess::NotRunning, 60000);
        const QString heard = QString::fromUtf8(listener.readAllStandardOutput());
        QVERIFY2(heard.contains(QStringLiteral("'probe@zq.de'")) || heard.contains(QStringLiteral("'@'")),
                 qPrintable(QStringLiteral("the reader heard nothing of the e-mail field:\n") + heard));
        // Each line: "event", type, role, name, text; or "password", name, text. A text is quoted.
        int passwordLines = 0;
        for (const QString& line : heard.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(u'\t');
            if (!(fields.size() == 5 && fields[2] == QLatin1String("password text")) &&
                fields.first() != QLatin1String("password"))
                continue;
            ++passwordLines;
            const QString text = fields.last().mid(1).chopped(1);
            QVERIFY2(text.count(password->displayText().left(1)) == text.size() || text.isEmpty(),
                     qPrintable(QStringLiteral("the reader got the password's characters:\n") + heard));
        }
        // Typing, deleting and setting the text are told, masked, and the field gives its text masked.
        QVERIFY2(passwordLines >= 4, qPrintable(heard));
        password->clear();
        email->clear();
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
