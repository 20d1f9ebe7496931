/*
 * Checks what a session leaves for support: the log file and the about dialog. initTestCase points
 * XDG_STATE_HOME at a temporary directory before starting the log, then builds the server fixture
 * both tests share. The first test runs a login, several pages, a refused post and a file
 * download, and then looks in the log for an entry of each. The second opens the about dialog from
 * the menu, reads its labels and copies the diagnostics. Both tests check that none of the
 * session's secrets appear.
 */
#include "app/AboutDialog.h"
#include "app/PageMain.h"
#include "config/MyProxyConf.h"
#include "download/DownloadRun.h"
#include "platform/data/DataTable.h"
#include "server/ServerConnection.h"
#include "settings/ServerSettings.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/MainWindowHarness.h"
#include "tests/testsupport/MessageBoxCatcher.h"
#include "util/HandlerGuard.h"
#include "util/LogFile.h"
#include "util/StandardOptions.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString Admin = QStringLiteral("admin@ps-nord.de");

QString logText()
{
    QFile log(LogFile::Path());
    // Returns an empty string when the log cannot be opened, so the contains checks fail instead
    // of the test stopping on an error.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

} // namespace

// What support gets: the log of a session, and the about dialog with the diagnostics to copy.
class TestSupport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FState;
    std::unique_ptr<TServerFixture> FServer;

    // The secrets of a session, none of which the log or the diagnostics may hold.
    QStringList secretsOf(TMainWindowHarness& AWindow) const
    {
        // Four secrets: the demo password, the download password, the current REST session id, and
        // the admin's stored password column as the fixture's Sql returns it.
        return {QLatin1String(TServerFixture::DemoPassword),
                QLatin1String(ZQServerSettings::DownloadPassword), AWindow.ServCon().RestCon().SessionId(),
                QString::fromUtf8(FServer->Sql(
                    QStringLiteral("SELECT password FROM Orgauser WHERE email='%1'").arg(Admin)))};
    }

private slots:
    void initTestCase()
    {
        // Set before LogFile::Start so the log opens with it already in place; QTemporaryDir
        // removes the directory when the test object goes.
        qputenv("XDG_STATE_HOME", FState.path().toUtf8());
        LogFile::Start(true);
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
    }

    void aSessionIsLoggedWithoutItsSecrets()
    {
        TMainWindowHarness window(*FServer); // the update check runs as the window is made
        QVERIFY(window.LogIn(Admin));
        for (const int page : {TFPageMain::P2_Downloads, TFPageMain::P3_Costumers, TFPageMain::P4_Updates,
                               TFPageMain::P5_Config})
            window.OpenPage(page);

        // A post that the server refuses: another user changed the row meanwhile.
        window.OpenPage(TFPageMain::P3_Costumers);
        // mtCustomer holds the rows the customer page loaded, and the id of its current row picks
        // which row is changed behind the client's back.
        TDataTable* customers = window.ServCon().FindComponent(QStringLiteral("mtCustomer"));
        QVERIFY(customers && customers->RecordCount() > 0);
        const QString id = customers->Value(QStringLiteral("id")).toString();
        FServer->Sql(QStringLiteral("UPDATE Customer SET city='Bremen' WHERE id=%1").arg(id));
        TMessageBoxCatcher catcher;
        // The edit and post run inside HandlerGuard::Run, and the refusal is then expected as a
        // message box, whose first line must also appear in the log under zq.ui.
        HandlerGuard::Run([customers] {
            customers->SetValue(QStringLiteral("city"), QStringLiteral("Husum"));
            customers->Post();
        });
        QTRY_VERIFY(catcher.Caught());

        // A download, from an address that carries the download server's credentials.
        QFile file(FServer->DownloadArea() + QStringLiteral("/support.txt"));
        // Seven bytes are written, matching the "7 bytes" the download's log line must report.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("support") == 7);
        file.close();
        TDownloadRun run{TMyProxyConf()};
        run.OneFile(FServer->DownloadAddress() + QStringLiteral("/support.txt"),
                    FState.filePath(QStringLiteral("support.txt")));
        QVERIFY2(run.Errors().isEmpty(), qPrintable(run.Errors().join(u'\n')));

        const QString log = logText();
        QVERIFY2(log.contains(QLatin1String("zq.update: no newer program")), qPrintable(log));
        QVERIFY(log.contains(QLatin1String("zq.rest: GET TFFunctionsMain/Connected: 200, ")));
        // One getOneTable entry with status 200 is expected for each table the opened pages load.
        for (const char* table : {"Customer", "Updateversion", "Orgauser", "Software"})
            QVERIFY2(log.contains(QStringLiteral("TFFunctionsDatabase/getOneTable %1: 200, ").arg(table)),
                     table);
        QVERIFY(log.contains(QStringLiteral("zq.ui: ") + catcher.Text().split(u'\n').first()));
        QVERIFY(log.contains(QStringLiteral("zq.download: GET http://127.0.0.1:")));
        QVERIFY(log.contains(QStringLiteral("/support.txt 200 7 bytes")));
        for (const QString& secret : secretsOf(window)) {
            // Each secret must be non-empty first, since an empty string would pass the absence
            // check for any log.
            QVERIFY(!secret.isEmpty());
            QVERIFY2(!log.contains(secret), qPrintable(secret));
        }
    }

    void theAboutTellsSupportWhatItNeeds()
    {
        TMainWindowHarness window(*FServer);
        QVERIFY(window.LogIn(Admin));
        QApplication::clipboard()->clear();
        QString shown;
        // The dialog is modal: it is read and used from the event loop it runs.
        QTimer::singleShot(0, [&shown] {
            auto* about = qobject_cast<TAboutDialog*>(QApplication::activeModalWidget());
            if (!about)
                return;
            for (const QLabel* label : about->findChildren<QLabel*>())
                shown += label->text() + u'\n';
            QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("BT_CopyDiagnostics")),
                              Qt::LeftButton);
            // Rejecting closes the dialog and lets ChooseMenuEntry return.
            about->reject();
        });
        window.OpenMenu();
        // The entry after P6_CustomerOverview is the one that opens the about dialog.
        window.ChooseMenuEntry(TFPageMain::P6_CustomerOverview + 1);

        for (const QString& fact : {StandardOptions::Version(), QString::fromLatin1(qVersion()), Admin,
                                    QStringLiteral("Praxis-Service Nord"), LogFile::Path(),
                                    QStringLiteral("127.0.0.1:%1").arg(FServer->RestPort())})
            QVERIFY2(shown.contains(fact), qPrintable(fact + QStringLiteral(" not in ") + shown));
        // Only the SHA-256 label is checked, not the value shown after it.
        QVERIFY(shown.contains(QStringLiteral("SHA-256 ")));
        const QString copied = QApplication::clipboard()->text();
        QVERIFY(copied.startsWith(QStringLiteral("ZQConnect – Diagnose\n")));
        QVERIFY(copied.contains(QStringLiteral("Benutzer: ") + Admin));
        QVERIFY(copied.contains(QStringLiteral("zq.rest: GET TFFunctionsMain/Connected: 200")));
        // The copied diagnostics include log lines, so the same secrets are checked there too.
        for (const QString& secret : secretsOf(window))
            QVERIFY2(!copied.contains(secret), qPrintable(secret));
        // The last entry opened no page.
        QCOMPARE(window.Window().findChild<QWidget*>(QStringLiteral("L_Header"))->property("text"),
                 QVariant(QStringLiteral("News")));
    }
};

ZQ_GUI_TEST_MAIN(TestSupport)
#include "tst_support.moc"
