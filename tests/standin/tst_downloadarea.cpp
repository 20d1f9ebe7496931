#include "config/MyProxyConf.h"
#include "download/DownList.h"
#include "download/DownloadRun.h"
#include "tests/testsupport/ServerFixture.h"
#include "util/ElfVersionNote.h"
#include "util/FileVersion.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one curl call: the status printed by --write-out, the raw header block as dumped, and
// the body file's bytes.
struct TCurl
{
    // Stays 0 when curl printed nothing parseable, for example when no connection was made.
    int status = 0;
    QByteArray headers;
    QByteArray body;
};

} // namespace

// The stand-in's download area, asked by curl: what it serves, and what it refuses.
class TestDownloadArea : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;
    QTemporaryDir FOutside;

    // Runs curl once per request and writes headers and body to files in a fresh temporary folder.
    // Standard output carries only the status code. With AHead, --head asks for the headers alone.
    TCurl curl(const QString& APath, bool AHead = false)
    {
        QTemporaryDir work;
        QProcess process;
        // --path-as-is sends "/../" and "//" unchanged, so the server itself must reject them
        // instead of curl normalizing them away.
        QStringList arguments = {"--silent", "--path-as-is",     "--dump-header", work.filePath("h"),
                                 "--output", work.filePath("b"), "--write-out",   "%{http_code}"};
        if (AHead)
            arguments << "--head";
        process.start("curl", arguments << FServer->DownloadAddress() + APath);
        // qFatal ends the whole test run, not just this test, when curl hangs beyond 30 s.
        if (!process.waitForFinished(30000))
            qFatal("curl did not end");
        QFile headers(work.filePath("h")), body(work.filePath("b"));
        headers.open(QIODevice::ReadOnly);
        body.open(QIODevice::ReadOnly);
        return {process.readAllStandardOutput().toInt(), headers.readAll(), body.readAll()};
    }

private slots:
    void initTestCase()
    {
        // Every later test relies on this fixture being up; its error text becomes the failure
        // message.
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
        // Links out of the area: a file and a folder.
        QFile secret(FOutside.filePath("secret.txt"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("geheim");
        secret.close();
        const QString downloads = FServer->DownloadArea() + "/downloads/";
        // Both links sit inside the area but lead out of it; pathsOutOfTheAreaAreNotFound expects
        // 404 for each.
        QVERIFY(QFile::link(FOutside.filePath("secret.txt"), downloads + "Extra/verweis.txt"));
        QVERIFY(QFile::link(FOutside.path(), downloads + "Draussen"));
    }

    void servesFilesWithoutRegardToCase()
    {
        const QString path = FServer->DownloadArea() + "/downloads/Praxis/Versionen/ZQPraxisSetup.5.2.0";
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // Every path segment differs in case from the file on disk.
        const TCurl got = curl("/DOWNLOADS/praxis/VERSIONEN/zqpraxissetup.5.2.0");
        QCOMPARE(got.status, 200);
        QCOMPARE(got.body, content);
        const TCurl head = curl("/downloads/Praxis/Versionen/ZQPraxisSetup.5.2.0", true);
        QCOMPARE(head.status, 200);
        // A HEAD answer must still announce the full body length, here the file's size, as a
        // CRLF-terminated header line.
        QVERIFY2(head.headers.contains("Content-Length: " + QByteArray::number(content.size()) + "\r\n"),
                 head.headers.constData());
    }

    void pathsOutOfTheAreaAreNotFound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("dots") << "/downloads/../zq.sqlite3";
        QTest::newRow("encoded dots") << "/downloads/%2e%2e/zq.sqlite3";
        QTest::newRow("encoded slash") << "/downloads/..%2fzq.sqlite3";
        QTest::newRow("backslash") << "/downloads/..%5czq.sqlite3";
        QTest::newRow("encoded slash inside the area") << "/downloads%2FPraxis%2fZQPraxisSetup.exe";
        QTest::newRow("absolute") << "//etc/passwd";
        QTest::newRow("link to a file outside") << "/downloads/Extra/verweis.txt";
        QTest::newRow("link to a folder outside") << "/downloads/Draussen/secret.txt";
        // A folder yields 404 rather than a listing.
        QTest::newRow("a folder") << "/downloads/Praxis";
        QTest::newRow("no such file") << "/downloads/Praxis/Fehlt.exe";
    }

    void pathsOutOfTheAreaAreNotFound()
    {
        QFETCH(QString, path);
        const TCurl got = curl(path);
        QCOMPARE(got.status, 404);
        // Even a 404 body must not carry the outside file's content.
        QVERIFY(!got.body.contains("geheim"));
    }

    // A program copied into downloads/Exedatei is in the list at the next request, with its version key,
    // its address and its hash.
    void copyingAProgramPublishesIt()
    {
        const QString program = FServer->DownloadArea() + "/downloads/Exedatei/ZQConnect";
        // This test program carries a version note, as every program of the build does.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        // The note is written after the copy, so the hash below must be taken from the rewritten
        // file.
        ElfVersionNote::write(program, TFileVersion{1, 20, 11, 3});
        QFile file(program);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();

        const TCurl got = curl("/downloads/Down.json");
        QCOMPARE(got.status, 200);
        // The marker prefixes the JSON and is checked before the list is parsed.
        QVERIFY(got.body.startsWith(DownListMarker));
        const auto list = TZQDirectDownloadFileList::FromJsonText(QString::fromUtf8(got.body));
        QVERIFY(list);
        // Exactly one entry means nothing else in Exedatei is published at this point.
        QCOMPARE(list->DownFileList.size(), 1);
        const TZQDirectDownloadFile& entry = *list->DownFileList.first();
        QCOMPARE(entry.Filename, "ZQConnect");
        // Version 1, 20, 11, 3 is expected as the key "1_201103".
        QCOMPARE(entry.Version, "1_201103");
        // The published address spells "Downloads" with a capital, unlike the folder on disk; the
        // fetch below only succeeds because paths ignore case.
        QCOMPARE(entry.URL, FServer->DownloadAddress() + "/Downloads/Exedatei/ZQConnect");
        QCOMPARE(entry.Sha256, QString::fromLatin1(hash));
        QCOMPARE(curl("/Downloads/Exedatei/ZQConnect").body.size(), file.size());
    }

    // Over HTTPS the list and the files come with the certificate verified against the authority the build
    // embeds; a server whose certificate that authority did not sign gets no request through.
    void httpsTrustsTheEmbeddedAuthorityOnly()
    {
        TServerFixture secure(1800, 0, {"--download-tls"});
        QVERIFY2(secure.Error().isEmpty(), qPrintable(secure.Error()));
        // Errors accumulate in the run until Reset, which is why the list fetch and the file
        // download are both checked against the same error list.
        TDownloadRun run{TMyProxyConf()};
        const QString list = run.GetText(secure.DownloadAddress() + "/downloads/Down.json");
        QVERIFY2(list.startsWith(QLatin1String(DownListMarker)), qPrintable(run.Errors().join('\n')));
        QTemporaryDir target;
        run.OneFile(secure.DownloadAddress() + "/downloads/Praxis/Versionen/ZQPraxisSetup.5.2.0",
                    target.filePath("setup"));
        QVERIFY2(run.Errors().isEmpty(), qPrintable(run.Errors().join('\n')));
        QCOMPARE(QFileInfo(target.filePath("setup")).size(),
                 QFileInfo(secure.DownloadArea() + "/downloads/Praxis/Versionen/ZQPraxisSetup.5.2.0").size());

        // openssl's own server with a certificate of its own.
        QTemporaryDir keys;
        QVERIFY(QProcess::execute("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                                              "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=127.0.0.1",
                                              "-addext", "subjectAltName=IP:127.0.0.1", "-days", "2",
                                              "-keyout", keys.filePath("k"), "-out", keys.filePath("c")}) ==
                0);
        // Listening and closing again yields a free port number for s_server to accept on.
        QTcpServer probe; // a free port for it
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QProcess impostor;
        impostor.start("openssl", {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                                   keys.filePath("c"), "-key", keys.filePath("k"), "-www"});
        QVERIFY(impostor.waitForStarted());
        QByteArray banner;
        // Output may arrive in pieces, so it is gathered until s_server reports ACCEPT, before any
        // connection is tried.
        QVERIFY(QTest::qWaitFor(
            [&] { return (banner += impostor.readAllStandardOutput()).contains("ACCEPT"); }, 10000));
        // Clears the earlier errors so the count below covers only the impostor request.
        run.Reset();
        const QString fake =
            run.GetText(QStringLiteral("https://127.0.0.1:%1/downloads/Down.json").arg(port));
        QVERIFY(fake.isEmpty());
        // Exactly one error: the failed handshake, and no further attempt.
        QCOMPARE(run.Errors().size(), 1);
        QVERIFY2(run.Errors().first().contains("Die sichere Verbindung"), qPrintable(run.Errors().first()));
        impostor.kill();
        impostor.waitForFinished();
    }

    // zqtool shows a list as a table, from the server or from a file, without the credentials.
    void zqtoolShowsTheList()
    {
        // Runs zqtool with "downlist show" on a source; returns its exit code and standard output.
        const auto run = [](const QString& ASource) {
            QProcess tool;
            tool.start(ZQTOOL_PATH, {"downlist", "show", ASource});
            if (!tool.waitForFinished(30000))
                qFatal("zqtool did not end");
            return std::make_pair(tool.exitCode(), tool.readAllStandardOutput());
        };
        const auto served = run(FServer->DownloadAddress() + "/downloads/Down.json");
        QCOMPARE(served.first, 0);
        // One tab-separated row per entry; this one was published by copyingAProgramPublishesIt.
        QVERIFY2(served.second.contains("\nZQConnect\t1_201103\t"), served.second.constData());
        QVERIFY(served.second.contains("\thttp://127.0.0.1:"));
        // The credentials string must not appear anywhere in the table.
        QVERIFY(!served.second.contains("zq-download-2026"));

        QTemporaryDir folder;
        QFile file(folder.filePath("Down.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A list whose only item is null; it must still be shown, with the slot marked empty.
        file.write(
            R"({"lastChanged":"2026-11-04T08:30:00.000Z","downFileList":{"listHelper":[1],"items":[null]}})");
        file.close();
        const auto read = run(file.fileName());
        QCOMPARE(read.first, 0);
        QVERIFY(read.second.endsWith("(empty slot)\n"));
        // A missing file makes zqtool exit with 2.
        QCOMPARE(run(folder.filePath("none.json")).first, 2);
    }
};

// Runs the slots with a QCoreApplication only, so no GUI is needed.
QTEST_GUILESS_MAIN(TestDownloadArea)
#include "tst_downloadarea.moc"
