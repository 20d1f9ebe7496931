#include "config/MyProxyConf.h"
#include "download/DownloadRun.h"
#include "download/DownloadServer.h"
#include "download/DownloadUrls.h"
#include "tests/testsupport/FaultyHttpServer.h"
#include "tests/testsupport/ServerFixture.h"
#include "tests/testsupport/Tinyproxy.h"
#include "util/ZQError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray contentOf(const QString& APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& APath, const QByteArray& AContent)
{
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly) || file.write(AContent) != AContent.size())
        qFatal("cannot write %s", qPrintable(APath));
}

TDownFile entry(const QString& AURL, const QString& AName, const QString& AUpdatename = QString())
{
    TDownFile file;
    file.SetURL(AURL);
    file.SetFilename(AName);
    file.SetUpdatename(AUpdatename.isEmpty() ? AName : AUpdatename);
    return file;
}

// What a run told: log lines, probe messages and progress.
struct TRecorder
{
    QStringList log;
    QStringList probeMessages;
    qint64 lastRunDone = -1;

    void Attach(TDownloadRun& ARun)
    {
        ARun.OnLog = [this](const QString& ALine) {
            log << ALine;
        };
        ARun.OnProbeFailed = [this](const QString& AText) {
            probeMessages << AText;
        };
        ARun.OnProgress = [this](qint64, qint64, qint64 ARunDone, qint64) {
            lastRunDone = ARunDone;
        };
    }
};

// A run that fetches one address as "keep.bin" into a folder that holds an older "keep.bin".
struct TOverOldFile
{
    QTemporaryDir folder;
    TDownloadRun run{TMyProxyConf()};
    TRecorder recorder;

    TOverOldFile(const QString& AURL, int ATimeoutMs)
    {
        writeFile(folder.filePath("keep.bin"), "bewährt");
        QList<TDownFile> list = {entry(AURL, "keep.bin")};
        run.SetTimeout(ATimeoutMs);
        recorder.Attach(run);
        run.ListRun(list, folder.path(), true);
    }
};

} // namespace

// The transfers of the download window against the stand-in's download area and servers that fail.
class TestDownloadRun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;
    // Servers that fail in the middle of a body: one ends the connection, one stops sending.
    TFaultyHttpServer FDying{TFaultyHttpServer::TBehaviour::Die, 200000};
    TFaultyHttpServer FStalling{TFaultyHttpServer::TBehaviour::Stall, 200000};

    QString fileUrl(const QString& ACategory, const QString& AName)
    {
        return DownloadUrls::FileURL(ACategory, AName);
    }
    QString area(const QString& APath)
    {
        return FServer->DownloadArea() + QStringLiteral("/downloads/") + APath;
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
        DownloadServer::SetAddress(FServer->DownloadAddress());
    }

    // Files arrive under their final names; an existing file is replaced by the complete new one.
    void listRunStoresEveryFile()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath("ZQPraxisSetup.exe"), "alte Version");
        QList<TDownFile> list = {
            entry(fileUrl("Praxis", "ZQPraxisSetup.exe"), "ZQPraxisSetup.exe"),
            entry(DownloadUrls::VersionURL("praxis", "ZQPraxisSetup.exe", "5.1.0"), "ZQPraxisSetup.5.1.0"),
        };
        TDownloadRun run{TMyProxyConf()};
        TRecorder recorder;
        recorder.Attach(run);
        run.ListRun(list, folder.path(), true);

        QCOMPARE(run.Errors(), QStringList());
        QVERIFY(list.isEmpty());
        QCOMPARE(run.CountFiles(), 2);
        QCOMPARE(contentOf(folder.filePath("ZQPraxisSetup.exe")),
                 contentOf(area("Praxis/ZQPraxisSetup.exe")));
        QCOMPARE(contentOf(folder.filePath("ZQPraxisSetup.5.1.0")),
                 contentOf(area("Praxis/Versionen/ZQPraxisSetup.5.1.0")));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2); // no temporary file left
        const QString path = folder.path() + QLatin1Char('/');
        QCOMPARE(recorder.log,
                 (QStringList{"Starte neuen Datei-Download nach " + path + "ZQPraxisSetup.exe",
                              "Download erfolgreich abgeschlossen",
                              "Starte neuen Datei-Download nach " + path + "ZQPraxisSetup.5.1.0",
                              "Download erfolgreich abgeschlossen"}));
        QCOMPARE(recorder.lastRunDone, QFileInfo(area("Praxis/ZQPraxisSetup.exe")).size() +
                                           QFileInfo(area("Praxis/Versionen/ZQPraxisSetup.5.1.0")).size());
    }

    // Not as an update version: stored under Filename, while the log names Updatename.
    void storedUnderTheFileName()
    {
        QTemporaryDir folder;
        QList<TDownFile> list = {entry(fileUrl("Extra", "Sonderfreigabe.txt"), "frei.txt", "Update.txt")};
        TDownloadRun run{TMyProxyConf()};
        TRecorder recorder;
        recorder.Attach(run);
        run.ListRun(list, folder.path() + QLatin1Char('/'), false);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"frei.txt"});
        QCOMPARE(recorder.log.first(), "Starte neuen Datei-Download nach " + folder.path() + "/Update.txt");
    }

    void emptyListDoesNothing()
    {
        QTemporaryDir folder;
        QList<TDownFile> list;
        TDownloadRun run{TMyProxyConf()};
        TRecorder recorder;
        recorder.Attach(run);
        run.ListRun(list, folder.path(), true);
        QCOMPARE(run.Errors(), QStringList());
        QCOMPARE(recorder.log, QStringList());
        QCOMPARE(run.CountFiles(), 0);
    }

    // A failed transfer leaves the existing file as it was and no temporary file behind, and says why
    // without the download server's credentials.
    void failuresKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("probeMessages");
        // The reason in German, the network layer's words after it.
        QTest::newRow("not found") << fileUrl("Praxis", "Fehlt.exe")
                                   << "Die Datei gibt es auf dem Server nicht \\(HTTP 404 Not Found\\)" << 1;
        QTest::newRow("wrong password")
            << QString(fileUrl("Praxis", "ZQPraxisSetup.exe")).replace("zq-download-2026", "secret-pw")
            << "Der Server verweigert den Zugriff \\(HTTP 401 Unauthorized\\)" << 1;
        // Qt tells a connection closed in the middle either way.
        QTest::newRow("server dies in the body")
            << FDying.Address("/file.bin") << "Connection closed|geschlossen" << 0;
        QTest::newRow("server stalls in the body")
            << FStalling.Address("/file.bin") << "Der Server hat zu lange nicht geantwortet \\(.*anceled"
            << 0;
        QTest::newRow("no server") << QStringLiteral("http://user:secret-pw@127.0.0.1:1/file.bin")
                                   << "Der Server hat die Verbindung abgelehnt \\(Connection refused\\)" << 1;
    }

    void failuresKeepTheOldFile()
    {
        QFETCH(QString, url);
        QFETCH(QString, reason);
        QFETCH(int, probeMessages);
        TOverOldFile over(url, 1000);
        const QTemporaryDir& folder = over.folder;
        const TDownloadRun& run = over.run;
        const TRecorder& recorder = over.recorder;

        QCOMPARE(contentOf(folder.filePath("keep.bin")), QByteArray("bewährt"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"keep.bin"});
        QVERIFY2(run.Errors().join('|').contains(QRegularExpression(reason)),
                 qPrintable(run.Errors().join('|')));
        QCOMPARE(recorder.probeMessages.size(), probeMessages);
        const QString shown =
            run.Errors().join('|') + recorder.log.join('|') + recorder.probeMessages.join('|');
        QVERIFY(!shown.contains("secret-pw"));
        QVERIFY(!shown.contains("zq-download-2026"));
        // The failure names the file, not the address with the server's folders.
        const QString file = url.split(QRegularExpression(QStringLiteral("[/\\\\]"))).last();
        QVERIFY2(run.Errors().first().startsWith(file + QStringLiteral(": ")),
                 qPrintable(run.Errors().first()));
    }

    // The answer itself decides whether a file is whole, not the size probed before it: a server that
    // announces no size, or a file that changed between probe and transfer, is a success; a body cut short
    // or an answer other than 200 is a failure with its reason, the old file stays, and zqtool ends with
    // status 1.
    void theAnswerDecidesCompleteness_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("stored"); // -1: the old file stays
        QTest::newRow("no size announced, chunked") << "/no-length" << 300000;
        QTest::newRow("grown since the probe") << "/grown" << 250000;
        QTest::newRow("shrunk since the probe") << "/shrunk" << 1000;
        QTest::newRow("body shorter than announced") << "/short" << -1;
        QTest::newRow("chunked body cut") << "/cut-chunked" << -1;
        // Only a 200 carries the file.
        QTest::newRow("204 without a body") << "/no-content" << -1;
        QTest::newRow("300 with a body") << "/choices" << -1;
        QTest::newRow("302 without a target") << "/nowhere" << -1;
        QTest::newRow("redirect loop") << "/loop" << -1;
    }

    void theAnswerDecidesCompleteness()
    {
        QFETCH(QString, path);
        QFETCH(int, stored);
        QProcess server;
        server.start("python3", {QStringLiteral(MISBEHAVING_SERVER)});
        QVERIFY(server.waitForReadyRead(30000));
        const QByteArray portLine = server.readLine().trimmed();
        QVERIFY2(portLine.startsWith("port "), portLine.constData());
        const QString url =
            QStringLiteral("http://127.0.0.1:%1%2").arg(QString::fromLatin1(portLine.mid(5)), path);
        const auto stop = qScopeGuard([&] {
            server.kill();
            server.waitForFinished(10000);
        });

        TOverOldFile over(url, 5000);
        const QString& folder = over.folder.path();
        QCOMPARE(over.recorder.log.last(),
                 stored < 0 ? "Download fehlerhaft" : "Download erfolgreich abgeschlossen");
        QCOMPARE(over.run.Errors().isEmpty(), stored >= 0);
        QCOMPARE(QFileInfo(folder + "/keep.bin").size(), stored < 0 ? qint64(8) : qint64(stored));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"keep.bin"});

        QProcess tool;
        tool.start(ZQTOOL_PATH, {"download", "--to", folder, url});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), stored < 0 ? 1 : 0);
    }

    // A file beyond the bound its caller sets (the update check's signatures and programs) is refused
    // while it arrives and leaves nothing behind.
    void filesBeyondTheirBoundLeaveNothing()
    {
        writeFile(area("Extra/gross.minisig"), QByteArray(64 * 1024, 's'));
        QTemporaryDir folder;
        TDownloadRun run{TMyProxyConf()};
        const QString target = folder.filePath("ZQConnect.1_00001.minisig");
        run.OneFile(QString(fileUrl("Extra", "gross.minisig")).replace('\\', '/'), target, 4096);
        QVERIFY2(run.Errors().join('|').contains("größer als 4 KiB"), qPrintable(run.Errors().join('|')));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        run.OneFile(QString(fileUrl("Extra", "gross.minisig")).replace('\\', '/'), target, 64 * 1024);
        QCOMPARE(QFileInfo(target).size(), 64 * 1024);
    }

    // The download server's credentials follow a redirect within the server, never one to another server.
    void credentialsStayWithTheirServer()
    {
        QProcess server;
        server.start("python3", {QStringLiteral(MISBEHAVING_SERVER)});
        QVERIFY(server.waitForReadyRead(30000));
        const QByteArray portLine = server.readLine().trimmed();
        QVERIFY2(portLine.startsWith("port "), portLine.constData());
        const auto stop = qScopeGuard([&] {
            server.kill();
            server.waitForFinished(10000);
        });
        const QString base =
            QStringLiteral("http://zq:geheim@127.0.0.1:%1").arg(QString::fromLatin1(portLine.mid(5)));
        TDownloadRun run{TMyProxyConf()};
        QCOMPARE(run.GetText(base + "/redirect-here"),
                 QStringLiteral("Basic ") + QByteArray("zq:geheim").toBase64());
        QCOMPARE(run.GetText(base + "/redirect-elsewhere"), QStringLiteral("none"));
        QVERIFY2(run.Errors().isEmpty(), qPrintable(run.Errors().join('|')));
    }

    // A download into a folder that is gone names that folder, not the file written first.
    void aMissingFolderIsNamed()
    {
        QTemporaryDir folder;
        const QString gone = folder.filePath(QStringLiteral("weg"));
        TDownloadRun run{TMyProxyConf()};
        try {
            run.OneFile(fileUrl("Praxis", "ZQPraxisSetup.exe"), gone + QStringLiteral("/ZQPraxisSetup.exe"));
            QFAIL("a download into a missing folder is refused");
        } catch (const EZQError& error) {
            QCOMPARE(error.Message(), QStringLiteral("Den Ordner \"%1\" gibt es nicht.").arg(gone));
        }
    }

    // A text such as the download list is held only up to its bound: a larger body is refused without
    // being kept.
    void textsBeyondTheirBoundAreRefused()
    {
        writeFile(area("Extra/klein.json"), QByteArray(1024 * 1024, 'a'));
        writeFile(area("Extra/riesig.json"), QByteArray(TDownloadRun::MaxTextBytes + 1, 'a'));
        TDownloadRun run{TMyProxyConf()};
        QCOMPARE(run.GetText(QString(fileUrl("Extra", "klein.json")).replace('\\', '/')).size(), 1024 * 1024);
        QVERIFY(run.Errors().isEmpty());
        QCOMPARE(run.GetText(QString(fileUrl("Extra", "riesig.json")).replace('\\', '/')), QString());
        QVERIFY2(run.Errors().join('|').contains("größer als 4096 KiB"), qPrintable(run.Errors().join('|')));
    }

    // Names come from the server: none may reach outside the folder.
    void hostileNamesStayInTheFolder()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("inner"));
        const QString inner = folder.filePath("inner");
        const QString source = fileUrl("Extra", "Sonderfreigabe.txt");
        QList<TDownFile> list;
        for (const char* name : {"../evil", "", ".", "..", "sub/x", "a\\b", "/tmp/evil"})
            list << entry(source, QString::fromUtf8(name));
        list << entry(source, "ok.txt", "../ausbruch.txt") << entry(source, "gut.txt");
        // Longer than a file system takes: it could never be renamed into place.
        list << entry(source, "ZQConnect." + QString(300, QLatin1Char('9')));
        TDownloadRun run{TMyProxyConf()};
        run.ListRun(list, inner, true);
        QCOMPARE(run.Errors().size(), 9);
        QVERIFY(run.Errors().first().startsWith("Der Dateiname \"../evil\" ist nicht zulässig."));
        QCOMPARE(QDir(inner).entryList(QDir::Files), QStringList{"gut.txt"});
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    // A transfer whose file cannot be put into place (a folder of that name is in the way) fails and
    // leaves no temporary file behind.
    void aTargetThatCannotBeReplacedLeavesNothingBehind()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath("blocked/inside"));
        TDownloadRun run{TMyProxyConf()};
        QVERIFY_THROWS_EXCEPTION(
            EZQError, run.OneFile(fileUrl("Extra", "Sonderfreigabe.txt"), folder.filePath("blocked")));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    // Downloads go through the proxy of the proxy settings, with its credentials; a wrong password is a
    // failed transfer.
    void downloadsGoThroughTheProxy()
    {
        const TTinyproxy proxy;
        QVERIFY2(proxy.Error().isEmpty(), qPrintable(proxy.Error()));
        TMyProxyConf settings;
        settings.SetHost("127.0.0.1");
        settings.SetPort(proxy.Port());
        settings.SetUsername(TTinyproxy::User);
        settings.SetPassword(TTinyproxy::Password);
        QTemporaryDir folder;
        QList<TDownFile> list = {entry(fileUrl("Praxis", "ZQPraxisSetup.exe"), "ZQPraxisSetup.exe")};
        TDownloadRun run(settings);
        run.ListRun(list, folder.path(), true);
        QCOMPARE(run.Errors(), QStringList());
        QCOMPARE(contentOf(folder.filePath("ZQPraxisSetup.exe")),
                 contentOf(area("Praxis/ZQPraxisSetup.exe")));
        QVERIFY2(proxy.Log().contains("/downloads/Praxis/ZQPraxisSetup.exe"), qPrintable(proxy.Log()));

        settings.SetPassword("falsch");
        TDownloadRun refused(settings);
        list = {entry(fileUrl("Praxis", "ZQPraxisSetup.exe"), "zweiter.exe")};
        refused.ListRun(list, folder.path(), true);
        QVERIFY(!refused.Errors().isEmpty());
        QVERIFY(!QFile::exists(folder.filePath("zweiter.exe")));
    }

    // Without proxy.config the environment's proxy carries the downloads, except to the hosts no_proxy
    // names; proxy.config, where it sets one, wins over the environment.
    void withoutProxyConfigTheEnvironmentsProxyIsTaken()
    {
        const TTinyproxy proxy(0, false);
        QVERIFY2(proxy.Error().isEmpty(), qPrintable(proxy.Error()));
        const auto restore = qScopeGuard([] {
            qunsetenv("http_proxy");
            qunsetenv("no_proxy");
        });
        qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.Port()).toLatin1());
        const QString url = fileUrl("Praxis", "ZQPraxisSetup.exe").replace('\\', '/');
        const auto fetched = [&](const TMyProxyConf& ASettings) {
            TDownloadRun run(ASettings);
            return !run.GetText(url).isEmpty();
        };
        const auto throughProxy = [&] {
            return proxy.Log().count("/downloads/Praxis/ZQPraxisSetup.exe");
        };

        QVERIFY(fetched(TMyProxyConf()));
        QCOMPARE(throughProxy(), 1);
        qputenv("no_proxy", "localhost,127.0.0.1");
        QVERIFY(fetched(TMyProxyConf()));
        QCOMPARE(throughProxy(), 1);
        qunsetenv("no_proxy");
        TMyProxyConf nowhere; // a proxy.config whose proxy does not answer: the download fails
        nowhere.SetHost("127.0.0.1");
        nowhere.SetPort(1);
        QVERIFY(!fetched(nowhere));
        QCOMPARE(throughProxy(), 1);
    }

    // An address that does not parse is refused without showing the credentials it carries.
    void aMalformedAddressShowsNoCredentials()
    {
        TDownloadRun run{TMyProxyConf()};
        QVERIFY(run.GetText(QStringLiteral("http:\\\\zqdownload:zq-download-2026@127.0.0.1:1\\a")).isEmpty());
        QCOMPARE(run.Errors().size(), 1);
        QVERIFY2(run.Errors().first().contains(QStringLiteral("ist ungültig")),
                 qPrintable(run.Errors().first()));
        QVERIFY2(!run.Errors().first().contains(QStringLiteral("zq-download-2026")),
                 qPrintable(run.Errors().first()));
    }

    void aSecondRunWhileOneRunsIsRefused()
    {
        QTemporaryDir folder;
        QList<TDownFile> list = {entry(fileUrl("Praxis", "ZQPraxisSetup.exe"), "a.exe")};
        TDownloadRun run{TMyProxyConf()};
        QString refusal;
        run.OnLog = [&](const QString&) {
            if (!refusal.isEmpty())
                return;
            try {
                QList<TDownFile> second = {entry(fileUrl("Praxis", "ZQPraxisSetup.exe"), "b.exe")};
                run.ListRun(second, folder.path(), true);
                refusal = QStringLiteral("<started>");
            } catch (const EZQError& error) {
                refusal = error.Message();
            }
        };
        run.ListRun(list, folder.path(), true);
        QCOMPARE(refusal, QStringLiteral("Es läuft bereits ein Download."));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"a.exe"});
    }

    void unwritableFolderStopsTheRun()
    {
        QList<TDownFile> list = {entry(fileUrl("Praxis", "ZQPraxisSetup.exe"), "a.exe")};
        TDownloadRun run{TMyProxyConf()};
        QVERIFY_THROWS_EXCEPTION(EZQError, run.ListRun(list, "/nonexistent/folder", true));
        QCOMPARE(list.size(), 1);
    }

    // zqtool runs the same transfers: log and errors on standard output, status 1 when one failed.
    void zqtoolDownloads()
    {
        QTemporaryDir folder;
        QProcess tool;
        tool.start(ZQTOOL_PATH, {"download", "--to", folder.path(),
                                 QString(fileUrl("Praxis", "ZQPraxisSetup.exe")).replace('\\', '/'),
                                 QString(fileUrl("Praxis", "Fehlt.exe")).replace('\\', '/')});
        QVERIFY(tool.waitForFinished(30000));
        const QByteArray output = tool.readAllStandardOutput();
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(output.contains("Download erfolgreich abgeschlossen\n") &&
                     output.contains("HTTP 404 Not Found"),
                 output.constData());
        QVERIFY(!output.contains("zq-download-2026"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"ZQPraxisSetup.exe"});
    }

    // A program killed in the middle of a transfer leaves the file it would have replaced untouched.
    void killedInTheMiddleDamagesNothing()
    {
        TFaultyHttpServer stalling(TFaultyHttpServer::TBehaviour::Stall, 4 * 1024 * 1024);
        QTemporaryDir folder;
        writeFile(folder.filePath("file.bin"), "bewährt");
        QProcess tool;
        tool.start(ZQTOOL_PATH, {"download", "--to", folder.path(), stalling.Address("/file.bin")});
        // Half the body has arrived in the temporary file when the program dies.
        QTRY_VERIFY_WITH_TIMEOUT(
            QDir(folder.path()).entryList({"*.temp"}, QDir::Files).size() == 1 &&
                QFileInfo(folder.filePath(QDir(folder.path()).entryList({"*.temp"}).value(0))).size() >=
                    1024 * 1024,
            20000);
        tool.kill();
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(contentOf(folder.filePath("file.bin")), QByteArray("bewährt"));
    }
};

QTEST_GUILESS_MAIN(TestDownloadRun)
#include "tst_downloadrun.moc"
