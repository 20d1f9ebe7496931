/*
 * Drives the update download window through whole runs against a local server fixture, and checks
 * its layout, its pages, its log and error texts, and the files it writes. initTestCase starts the
 * fixture once and points DownloadServer at it. Each test builds its own window with a default
 * proxy configuration, fills Downloadlist or calls DownloadOneFile, and reads the results through
 * child widgets found by object name. TMessageBoxCounter answers the modal boxes a failing run
 * raises, so that the blocking call can return. recognisesTheDownloadList points DownloadServer
 * elsewhere and sets it back to the fixture before its checks, so later tests still reach the
 * fixture.
 */
#include "app/ZQApplication.h"
#include "config/MyProxyConf.h"
#include "download/DownloadRun.h"
#include "download/DownloadServer.h"
#include "download/DownloadUrls.h"
#include "download/window/URLDownloader.h"
#include "tests/testsupport/FaultyHttpServer.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/ServerFixture.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Gives the file name and the update name the same value, so whichever of the two the window
// reports, the expected log and label texts name AName.
TDownFile entry(const QString& AURL, const QString& AName)
{
    TDownFile file;
    file.SetURL(AURL);
    file.SetFilename(AName);
    file.SetUpdatename(AName);
    return file;
}

// Closes every message box that comes up while it lives, and keeps their texts.
class TMessageBoxCounter : public QObject
{
public:
    TMessageBoxCounter()
    {
        // A modal box runs its own event loop inside the call under test, and this timer still
        // fires there. On each tick it looks for an active modal widget; if that widget is a
        // QMessageBox, it keeps the text and answers Ok so the run goes on. Other modal widgets
        // are left open.
        connect(&FTimer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        FTimer.start(20);
    }
    // Filled in the order the boxes were closed; the tests compare its size with the number of
    // boxes they expect.
    QStringList Texts;

private:
    // The timer is a member, so it stops when the counter is destroyed; a scoped counter closes
    // boxes only within its block.
    QTimer FTimer;
};

} // namespace

// The download window over real transfers.
class TestURLDownloader : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and kept for the whole class; every test reaches the server
    // through the address taken from it.
    std::unique_ptr<TServerFixture> FServer;

    // Pages are compared by the object name of the current widget in the "PageControl" stack, for
    // example "P2_Finish".
    QString currentPage(TFURLDownloader& AWindow)
    {
        return AWindow.findChild<QStackedWidget*>("PageControl")->currentWidget()->objectName();
    }
    // Returns the whole log, with its lines joined by "\n" as the expected strings below write
    // them.
    QString log(TFURLDownloader& AWindow)
    {
        return AWindow.findChild<QPlainTextEdit*>("Memo1")->toPlainText();
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        // A failed QVERIFY2 in initTestCase makes QtTest skip every test of the class, and the
        // fixture's error text is shown.
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
        // Every test that follows uses the fixture's address; recognisesTheDownloadList changes it
        // and sets it back.
        DownloadServer::SetAddress(FServer->DownloadAddress());
    }

    void aSmallWindowInTheLowerRightCorner()
    {
        TFURLDownloader window{TMyProxyConf()};
        QCOMPARE(window.size(), QSize(380, 120));
        QCOMPARE(window.windowTitle(), QStringLiteral("ZQ Updater"));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // QRect::right() is inclusive, so right() + 1 is the first x past the available area.
        // Example: an area of width 1920 starting at x 0 has right() 1919, so the expected x is
        // 1920 - 380 = 1540 and the window touches the right edge.
        QCOMPARE(window.pos(), QPoint(area.right() + 1 - 380, area.bottom() + 1 - 120));
        QVERIFY(!window.Embedded());
        QCOMPARE(window.findChild<QLabel*>("lblHeaderText")->text(),
                 "Wichtige Updates werden heruntergeladen");
    }

    // Each run starts with an empty log, empty errors and counters from one; a failed run ends on the
    // page with the log, a good one closes the window.
    void twoRunsOfOneWindow()
    {
        QTemporaryDir folder;
        TFURLDownloader window{TMyProxyConf()};
        window.Downloadlist = {
            entry(DownloadUrls::FileURL("Praxis", "Fehlt.exe"), "Fehlt.exe"),
            entry(DownloadUrls::FileURL("Extra", "Sonderfreigabe.txt"), "Sonderfreigabe.txt")};
        {
            // Scoped, so its timer ends with this run; the second run below has no counter and so
            // must raise no box.
            TMessageBoxCounter messages;
            window.DownloadDownloadlist(folder.path(), true);
            QCOMPARE(messages.Texts.size(), 1); // the failed size probe
        }
        QCOMPARE(currentPage(window), "P2_Finish");
        QVERIFY(window.isVisible());
        QVERIFY(window.ErrorString().contains("HTTP 404 Not Found"));
        // The finish page shows which file failed and why, below the log.
        auto* errors = window.findChild<QPlainTextEdit*>("ME_Error");
        QVERIFY(errors->isVisible());
        QVERIFY(errors->toPlainText().contains("Die Datei gibt es auf dem Server nicht"));
        QVERIFY(log(window).contains("Download fehlerhaft"));
        // CountFiles still counts both entries although one failed. The run has emptied
        // Downloadlist, so the second run starts from only the entry set for it.
        QCOMPARE(window.CountFiles(), 2);
        QVERIFY(window.Downloadlist.isEmpty());
        QCOMPARE(window.findChild<QLabel*>("LabelFilename")->text(),
                 "Datei 2 von 2 - Datei:  Sonderfreigabe.txt");

        // The second run on the same window shows that the error string, the log and the file
        // counter are reset and not carried over from the first run.
        window.Downloadlist = {entry(DownloadUrls::FileURL("Extra", "Sonderfreigabe.txt"), "zweiter.txt")};
        window.DownloadDownloadlist(folder.path(), true);
        QCOMPARE(window.ErrorString(), QString());
        QVERIFY(!window.isVisible());
        // Only this run's two lines remain in the log, so the first run's lines were cleared.
        QCOMPARE(log(window), "Starte neuen Datei-Download nach " + folder.path() +
                                  "/zweiter.txt\nDownload erfolgreich abgeschlossen");
        QCOMPARE(window.findChild<QLabel*>("LabelFilename")->text(), "Datei 1 von 1 - Datei:  zweiter.txt");
        // A screen reader hears which file the bar stands for.
        QCOMPARE(window.findChild<QProgressBar*>("ProgressBar")->accessibleName(),
                 "Fortschritt: Datei 1 von 1 - Datei:  zweiter.txt");
        QCOMPARE(window.CountFiles(), 1);
    }

    // Without a server: one message per entry during the probes, and the run ends on P2_Finish.
    void noServerAtAll()
    {
        QTemporaryDir folder;
        TFURLDownloader window{TMyProxyConf()};
        // Port 1 on the loopback address is expected to refuse the connection, so each entry's
        // probe fails at once with one box.
        window.Downloadlist = {entry("http://127.0.0.1:1/a.exe", "a.exe"),
                               entry("http://127.0.0.1:1/b.exe", "b.exe")};
        TMessageBoxCounter messages;
        window.DownloadDownloadlist(folder.path(), true);
        QCOMPARE(messages.Texts.size(), 2);
        QVERIFY2(messages.Texts.first().contains("Der Server hat die Verbindung abgelehnt ("),
                 qPrintable(messages.Texts.first()));
        QCOMPARE(currentPage(window), "P2_Finish");
        // After the failed probes, no file at all is left in the folder.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    void emptyListClosesAgain()
    {
        QTemporaryDir folder;
        TFURLDownloader window{TMyProxyConf()};
        // Downloadlist was never filled, so the run has nothing to fetch and hides the window at
        // once without an error.
        window.DownloadDownloadlist(folder.path(), true);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.ErrorString(), QString());
    }

    void singleFileRun()
    {
        QTemporaryDir folder;
        TFURLDownloader window{TMyProxyConf()};
        window.SetEmbedded(true);
        const QString target = folder.filePath("neu.txt");
        window.DownloadOneFile(DownloadUrls::FileURL("Extra", "Sonderfreigabe.txt"), target);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.ErrorString(), QString());
        // Only a non-empty file at the target is checked, not its content.
        QVERIFY(QFileInfo(target).size() > 0);
        QCOMPARE(log(window),
                 "Starte neuen Datei-Download nach " + target + "\nDownload erfolgreich abgeschlossen");
    }

    // The caller's choice: the window waits on P2_Finish until the user closes it.
    void waitsForTheUserWhenAsked()
    {
        QTemporaryDir folder;
        TFURLDownloader window{TMyProxyConf()};
        window.SetWaitOnFinish(true);
        window.Downloadlist = {entry(DownloadUrls::FileURL("Praxis", "Fehlt.exe"), "Fehlt.exe")};
        // Answers the box from the failing size probe, so the run can reach P2_Finish.
        TMessageBoxCounter messages;
        bool closedByUser = false;
        // Queued before the blocking call: 300 ms later, inside the run's own event loop, it
        // presses the close button. The flag shows that DownloadDownloadlist returned only after
        // that click.
        QTimer::singleShot(300, &window, [&] {
            closedByUser = true;
            window.findChild<QPushButton*>("BT_Close")->click();
        });
        window.DownloadDownloadlist(folder.path(), true);
        QVERIFY(closedByUser);
        QVERIFY(!window.isVisible());
    }

    void recognisesTheDownloadList()
    {
        TFURLDownloader window{TMyProxyConf()};
        // Against the fixture, the list is recognised and its text starts with the lastChanged
        // key, written without blanks.
        QVERIFY(window.hasConnection());
        QVERIFY(window.GetUpdateJSONFile().startsWith("{\"lastChanged\""));

        // Valid JSON, but not as a producer writes it.
        TFaultyHttpServer spaced(TFaultyHttpServer::TBehaviour::Plain, 0,
                                 "{ \"lastChanged\":\"2026-01-01T00:00:00.000Z\"}");
        // Points the window at the faulty server. Its body is valid JSON but has a blank after the
        // opening brace, so it does not start as the fixture's list does.
        DownloadServer::SetAddress(spaced.Address(QString()));
        const bool spacedRecognised = window.hasConnection();
        DownloadServer::SetAddress("http://127.0.0.1:1");
        const bool unreachableRecognised = window.hasConnection();
        const QString unreachableText = window.GetUpdateJSONFile();
        // The fixture's address is set back before any check, because a failing QVERIFY returns at
        // once and would otherwise leave later tests aimed at the wrong server.
        DownloadServer::SetAddress(FServer->DownloadAddress());
        QVERIFY(!spacedRecognised);
        QVERIFY(!unreachableRecognised);
        QCOMPARE(unreachableText, QString());
    }
};

ZQ_GUI_TEST_MAIN(TestURLDownloader)
#include "tst_urldownloader.moc"
