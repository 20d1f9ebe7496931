/*
 * Runs the update object against a copy of this test binary, placed as ZQConnect in a fresh
 * temporary folder for each test, and checks what it decides at a program start. The tests first
 * arrange versioned copies with WriteVersionedCopy, signatures with SignAsMaker, throttle markers,
 * proxy files and published downloads. They then call the connector's check methods. The process
 * hooks record the updater's parameter text and count ends instead of running anything. handedOver
 * turns that text back into the update file's path, so tests compare paths rather than raw command
 * lines. initTestCase builds the shared server fixture once, and init resets the folder, the
 * records and the fixture's download folder before every test.
 */
#include "config/CryptTools.h"
#include "config/MyProxyConf.h"
#include "download/DownList.h"
#include "download/DownloadServer.h"
#include "server/ServerConnection.h"
#include "tests/testsupport/HoldingRelay.h"
#include "tests/testsupport/ServerFixture.h"
#include "tests/testsupport/StaticHttpServer.h"
#include "tests/testsupport/Tinyproxy.h"
#include "tests/testsupport/VersionedFiles.h"
#include "update/Minisign.h"
#include "update/ProgramSignature.h"
#include "update/UpdateNames.h"
#include "update/UpdaterParams.h"
#include "update/check/ZQConnector.h"
#include "util/MyTools.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <unistd.h>

// The start-up check of the update object against a program in a temporary folder: the program information
// file, the hourly throttle, the updater beside the program, the local scan, the download list of a real
// stand-in server, and what is handed to the updater (recorded instead of starting it).
class TestZQConnector : public QObject
{
    Q_OBJECT

private:
    // Built once in initTestCase and kept for the whole run; it supplies the download area, the
    // download address and the REST port every test relies on.
    std::unique_ptr<TServerFixture> FServer;
    // Replaced in init, so the previous test's folder is removed when the old QTemporaryDir is
    // destroyed and each test starts empty.
    std::unique_ptr<QTemporaryDir> FDir;
    // Points at FDir's path; the program, the updater, its copies and the ZQVersions state folder
    // all live here.
    QDir FFolder;
    QString FUpdaterStarted; // the parameter text of the last hand-over
    // Counts calls of the second hook given to SetProcessHooks; tests expect 1 after a hand-over
    // that started and 0 when nothing was handed over or the start failed.
    int FEnds = 0;
    // Reset to true in init; only the test of an updater that does not start sets it to false.
    bool FUpdaterStarts = true; // whether the recorded start of the updater succeeds

    // The program path has no extension, so update copies named "ZQConnect.<version>" sit beside
    // it in the same folder.
    QString program() const { return FFolder.filePath(QStringLiteral("ZQConnect")); }
    // Files written here are what the fixture's download server publishes; init empties this
    // folder so nothing published by one test reaches the next.
    QString exedatei(const QString& AName) const
    {
        return FServer->DownloadArea() + QStringLiteral("/downloads/Exedatei/") + AName;
    }

    // A program of that version in the test's folder, with an update object for it that records the
    // hand-over.
    std::unique_ptr<TZQConnector> programOf(const QString& AVersion, bool AWithUpdater = true)
    {
        WriteVersionedCopy(QCoreApplication::applicationFilePath(), program(), AVersion);
        // An empty version keeps the built updater's own version, which other tests read back as
        // 1_210000.
        if (AWithUpdater)
            WriteVersionedCopy(QStringLiteral(ZQUPDATER_PATH),
                               FFolder.filePath(QLatin1String(UpdaterFileName)), QString());
        return recordingConnector();
    }

    // An update object for the program in the test's folder that records the hand-over.
    std::unique_ptr<TZQConnector> recordingConnector()
    {
        // Every test that needs recorded hand-overs creates its connector here, so the hooks and
        // the long deadline are always in place.
        auto connector = std::make_unique<TZQConnector>(program());
        // Whatever the machine's load, the start waits for these checks' answers.
        connector->SetStartDeadline(60000);
        // The first hook plays the updater's start and returns FUpdaterStarts as its success; the
        // second hook stands for the program's end and only counts.
        connector->SetProcessHooks(
            [this](const QString& AProgram, const QString& AParams) {
                // QCOMPARE leaves its function with a plain return on failure, which a hook
                // returning bool cannot contain, so the check runs inside an immediately called
                // void lambda.
                [&] {
                    QCOMPARE(AProgram, FFolder.filePath(QLatin1String(UpdaterFileName)));
                }();
                // Recorded before the result is returned, so even a failed start leaves the
                // attempted parameters for handedOver to show.
                FUpdaterStarted = AParams;
                return FUpdaterStarts;
            },
            [this] { ++FEnds; });
        return connector;
    }

    // The newer file handed to the updater; empty when nothing was handed over.
    QString handedOver() const
    {
        // init clears the record, so empty means this test made no hand-over at all.
        if (FUpdaterStarted.isEmpty())
            return QString();
        const std::optional<TUpdaterTask> task = ParseUpdaterCommandLine(FUpdaterStarted);
        // A text the updater parser rejects yields a non-empty marker, so a test expecting an
        // empty result or a real path fails instead of passing.
        return task ? task->params.FPathUpdateFile : QStringLiteral("(unreadable)");
    }

    // Presence and modification time of this file throttle the list check; the name joins the
    // function name and the executable name, so another executable gets a marker of its own.
    QString markerPath() const
    {
        return FFolder.filePath(QStringLiteral("ZQVersions/Status/FUNKTION_QUICKUPDATE_ZQConnect"));
    }

    static QString closedAddress()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return QStringLiteral("http://u:p@127.0.0.1:%1").arg(probe.serverPort());
    }

    // A download list with one entry for ZQConnect at AUrlPath on the static server.
    static QByteArray listOf(const TStaticHttpServer& AServer, const QString& AVersion,
                             const QString& AUrlPath, const QString& ASha256)
    {
        // LastChanged and ReleaseDate share the current UTC time, so the list always looks fresh.
        TZQDirectDownloadFileList list;
        list.LastChanged = QDateTime::currentDateTimeUtc();
        TZQDirectDownloadFile entry;
        entry.Filename = QStringLiteral("ZQConnect");
        entry.Version = AVersion;
        entry.ReleaseDate = list.LastChanged;
        // The entry's URL is absolute, built from the static server's address, so the download
        // does not depend on the list's own location.
        entry.URL = AServer.Address() + AUrlPath;
        // Callers pass an empty text for a list without hash, which
        // onlyAGenuineNewerFileIsHandedOver uses for its "no hash in the list" row.
        entry.Sha256 = ASha256;
        list.DownFileList.append(entry);
        // Serialized as UTF-8 JSON; callers publish it at downloads/Down.json on the static
        // server.
        return list.ToJsonText().toUtf8();
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        // Without a working fixture every later test would fail for the same reason, so the run
        // stops here with the fixture's error.
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
    }

    void init()
    {
        // A fresh folder per test; replacing the pointer deletes the previous one.
        FDir = std::make_unique<QTemporaryDir>();
        FFolder.setPath(FDir->path());
        FUpdaterStarted.clear();
        FEnds = 0;
        FUpdaterStarts = true;
        // Every test starts against the fixture's real server; tests that must not reach a server
        // replace it with closedAddress afterwards.
        DownloadServer::SetAddress(FServer->DownloadAddress());
        // Removed and recreated so that a file published by an earlier test cannot satisfy or
        // disturb a later list check.
        QDir(FServer->DownloadArea() + QStringLiteral("/downloads/Exedatei")).removeRecursively();
        QDir().mkpath(FServer->DownloadArea() + QStringLiteral("/downloads/Exedatei"));
    }

    // Saves the program information twice: the first save must record the start five days before
    // now, the second save the current time.
    void theFirstStartIsRecordedFiveDaysBack()
    {
        const auto connector = programOf(QStringLiteral("1.20.10.27"));
        const QString info =
            FFolder.filePath(QStringLiteral("ZQVersions/%1/ZQConnect.inf").arg(GetLocalComputerName()));
        // Each pass reads the file SaveExeinfo just wrote, so the first pass checks the first
        // start and the second pass checks a repeated one.
        for (const int daysBack : {5, 0}) {
            connector->SaveExeinfo();
            QFile file(info);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            // Compares the raw text, not only the parsed object, because the members must begin
            // with exename followed by lastStarted in this order.
            QVERIFY2(text.startsWith("{\"exename\":\"ZQConnect\",\"lastStarted\":\""), text.constData());
            const QJsonObject object = QJsonDocument::fromJson(text).object();
            // Exactly seven members; an added or missing member fails here.
            QCOMPARE(object.keys().size(), 7);
            QCOMPARE(object.value(QLatin1String("version")).toString(), QStringLiteral("1_201027"));
            QCOMPARE(object.value(QLatin1String("computername")).toString(), GetLocalComputerName());
            // The user name is written but left empty.
            QCOMPARE(object.value(QLatin1String("username")).toString(), QString());
            QString started = object.value(QLatin1String("lastStarted")).toString();
            QVERIFY(started.endsWith(QLatin1Char('Z')));
            // The trailing Z is removed and the rest is parsed as local time, because that is what
            // it is compared with (QDateTime::currentDateTime).
            started.chop(1);
            const QDateTime expected = QDateTime::currentDateTime().addDays(-daysBack);
            // Seconds from the stored time to the expected one: a value in [0, 60) means the
            // stored time lies at most a minute before the expected instant.
            const qint64 off =
                QDateTime::fromString(started, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).secsTo(expected);
            QVERIFY2(off >= 0 && off < 60, qPrintable(started));
        }
    }

    // IsFunctionNecessary with 60 minutes answers true once and writes the marker, then false
    // until the marker is older than the hour.
    void theListIsCheckedAtMostOnceAnHour()
    {
        auto connector = programOf(QStringLiteral("1.0.0.0"));
        QVERIFY(connector->IsFunctionNecessary(QStringLiteral("FUNKTION_QUICKUPDATE"), 60));
        QVERIFY(QFileInfo::exists(markerPath()));
        // The marker written by the call above now blocks a second check within the hour.
        QVERIFY(!connector->IsFunctionNecessary(QStringLiteral("FUNKTION_QUICKUPDATE"), 60));
        // Another executable name has a marker of its own.
        QVERIFY(TZQConnector(FFolder.filePath(QStringLiteral("Other")))
                    .IsFunctionNecessary(QStringLiteral("FUNKTION_QUICKUPDATE"), 60));

        QFile marker(markerPath());
        QVERIFY(marker.open(QIODevice::ReadWrite));
        // Backdating the marker 61 minutes puts it just outside the 60-minute window, so the next
        // call answers true again and renews the marker.
        QVERIFY(marker.setFileTime(QDateTime::currentDateTime().addSecs(-61 * 60),
                                   QFileDevice::FileModificationTime));
        marker.close();
        QVERIFY(connector->IsFunctionNecessary(QStringLiteral("FUNKTION_QUICKUPDATE"), 60));

        // Two starts within the hour: the second does not read the list, though a newer version is published.
        WriteVersionedCopy(program(), exedatei(QStringLiteral("ZQConnect")), QStringLiteral("1.0.0.1"));
        QVERIFY(!connector->UpdateAvailable());
        QCOMPARE(handedOver(), QString());
        QVERIFY(!QFileInfo::exists(FFolder.filePath(QStringLiteral("ZQConnect.1_00001"))));
    }

    // When the marker cannot be written, the list is never read, but copies already in the folder
    // are still scanned and handed over.
    void aMarkerThatCannotBeWrittenMeansNoListCheck()
    {
        auto connector = programOf(QStringLiteral("1.0.0.0"));
        // A folder at the marker's path makes writing the marker impossible.
        QVERIFY(QDir().mkpath(markerPath())); // a folder where the marker should be
        QVERIFY(!connector->IsFunctionNecessary(QStringLiteral("FUNKTION_QUICKUPDATE"), 60));
        WriteVersionedCopy(program(), exedatei(QStringLiteral("ZQConnect")), QStringLiteral("1.0.0.1"));
        // QuickUpdateAvailable is the server part alone; it stays false although a newer version
        // is published.
        QVERIFY(!connector->QuickUpdateAvailable());
        // The local scan still runs.
        WriteVersionedCopy(program(), FFolder.filePath(QStringLiteral("ZQConnect.1_00002")),
                           QStringLiteral("1.0.0.2"));
        SignAsMaker(FFolder.filePath(QStringLiteral("ZQConnect.1_00002")), QStringLiteral("ZQConnect"));
        // The signed local copy 1_00002 is found without the server, showing the local scan does
        // not depend on the marker.
        QVERIFY(connector->UpdateAvailable());
        QCOMPARE(handedOver(), FFolder.filePath(QStringLiteral("ZQConnect.1_00002")));
    }

    // A signed newer copy in the program's folder is enough for a hand-over when no server can be
    // reached.
    void aNewerCopyInTheUpdateFolderIsHandedOverWithoutTheServer()
    {
        // A refused address makes any server attempt fail, so the result can only come from the
        // folder.
        DownloadServer::SetAddress(closedAddress());
        auto connector = programOf(QStringLiteral("1.20.10.27"));
        WriteVersionedCopy(program(), FFolder.filePath(QStringLiteral("ZQConnect.1_201103")),
                           QStringLiteral("1.20.11.3"));
        // An older unsigned copy beside the newer one must be ignored; only 1_201103 is newer than
        // the running 1_201027.
        WriteVersionedCopy(program(), FFolder.filePath(QStringLiteral("ZQConnect.1_201001")),
                           QStringLiteral("1.20.10.1"));
        SignAsMaker(FFolder.filePath(QStringLiteral("ZQConnect.1_201103")), QStringLiteral("ZQConnect"));
        QVERIFY(connector->UpdateAvailable());
        // One end counted: the hand-over started, so the program is expected to end for the
        // updater.
        QCOMPARE(FEnds, 1);
        QCOMPARE(handedOver(), FFolder.filePath(QStringLiteral("ZQConnect.1_201103")));
        const std::optional<TUpdaterTask> task = ParseUpdaterCommandLine(FUpdaterStarted);
        QVERIFY(task && task->json); // the updater beside the program is 1_210000
        QCOMPARE(task->params.FPathExeFile, program());
        QCOMPARE(task->params.FExeFile, QStringLiteral("ZQConnect"));
        // The update folder is passed with a trailing slash.
        QCOMPARE(task->params.FPathUpdate, FFolder.path() + QLatin1Char('/'));
        // No marker means the list check never began once a local copy was found.
        QVERIFY(!QFileInfo::exists(markerPath())); // the list was not asked for
    }

    // An updater that does not start hands nothing over: the program starts as it is, and the newer copy
    // waits for a later start instead of every start ending with nothing installed.
    void anUpdaterThatDoesNotStartHandsNothingOver()
    {
        // The refused address keeps the test to the local copy, so only the updater's start can
        // fail.
        DownloadServer::SetAddress(closedAddress());
        auto connector = programOf(QStringLiteral("1.20.10.27"));
        const QString newer = FFolder.filePath(QStringLiteral("ZQConnect.1_201103"));
        WriteVersionedCopy(program(), newer, QStringLiteral("1.20.11.3"));
        SignAsMaker(newer, QStringLiteral("ZQConnect"));
        // The recorded start now reports failure.
        FUpdaterStarts = false;
        // UpdateAvailable answers false, so the caller starts the program as it is.
        QVERIFY(!connector->UpdateAvailable());
        QCOMPARE(handedOver(), newer); // it was tried
        // No end counted, because the updater never ran.
        QCOMPARE(FEnds, 0);
        // The newer copy is kept for a later start and the program file stays untouched.
        QVERIFY(QFileInfo::exists(newer));
        QVERIFY(QFileInfo::exists(program()));
    }

    // Only an executable file is run as the updater, never handed to the desktop's opener, and a start
    // that fails says so.
    void theUpdaterStartsOnlyWhenItCanRun_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: a folder of that name
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("starts");
        // The script writes to its first argument, so the marker file appears only if the updater
        // really ran with the parameter given.
        QTest::newRow("a script") << QByteArray("#!/bin/sh\necho started > \"$1\"\n") << true << true;
        // The same script without the owner's execute bit must not start.
        QTest::newRow("not executable") << QByteArray("#!/bin/sh\necho started > \"$1\"\n") << false << false;
        // Executable bits on content the system cannot run must also count as a failed start.
        QTest::newRow("executable, but no program") << QByteArray("\x01\x02 no program") << true << false;
        // An empty content row creates a folder of the updater's name instead of a file.
        QTest::newRow("a folder") << QByteArray() << true << false;
    }

    void theUpdaterStartsOnlyWhenItCanRun()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(bool, starts);
        const QString updater = FFolder.filePath(QLatin1String(UpdaterFileName));
        const QString marker = FFolder.filePath(QStringLiteral("started.txt"));
        // Chooses between the folder row and a file with the row's content and permissions.
        if (content.isEmpty()) {
            QVERIFY(QDir().mkpath(updater));
        } else {
            QFile file(updater);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            // Owner read and write are always set; the execute bit depends on the row.
            QFileDevice::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
            if (executable)
                permissions |= QFile::ExeOwner;
            QVERIFY(file.setPermissions(permissions));
        }
        // StartUpdater is called directly, without the recording hooks, so its answer reflects a
        // real start attempt; the marker path is passed quoted as the whole parameter text.
        QCOMPARE(TZQConnector::StartUpdater(updater, QStringLiteral("\"%1\"").arg(marker)), starts);
        if (starts)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 10000);
    }

    void thePublishedVersionIsDownloadedAndHandedOver_data()
    {
        QTest::addColumn<QString>("publishedName");
        QTest::addColumn<QString>("publishedVersion");
        QTest::addColumn<QString>("expected"); // the update file; empty for none
        // Only a newer version of this program yields an update file, named from the published
        // version.
        QTest::newRow("newer") << "ZQConnect"
                               << "1.20.11.3"
                               << "ZQConnect.1_201103";
        // The published name in lower case still matches the program, so the name is compared
        // without case.
        QTest::newRow("name in other case") << "zqconnect"
                                            << "1.20.11.3"
                                            << "ZQConnect.1_201103";
        QTest::newRow("equal version") << "ZQConnect"
                                       << "1.20.10.27"
                                       << "";
        QTest::newRow("older version") << "ZQConnect"
                                       << "1.20.10.26"
                                       << "";
        // An entry for another program is ignored however high its version.
        QTest::newRow("another program") << "ZQOther"
                                         << "9.0.0.0"
                                         << "";
    }

    void thePublishedVersionIsDownloadedAndHandedOver()
    {
        QFETCH(QString, publishedName);
        QFETCH(QString, publishedVersion);
        QFETCH(QString, expected);
        auto connector = programOf(QStringLiteral("1.20.10.27"));
        // Publishes the row's file in the fixture's download area under the row's name and
        // version.
        WriteVersionedCopy(program(), exedatei(publishedName), publishedVersion);
        QCOMPARE(connector->UpdateAvailable(), !expected.isEmpty());
        QCOMPARE(handedOver(), expected.isEmpty() ? QString() : FFolder.filePath(expected));
        // The marker exists in every row: the list was read whether or not something was handed
        // over.
        QVERIFY(QFileInfo::exists(markerPath()));
        if (!expected.isEmpty())
            QCOMPARE(GetFileSha256(FFolder.filePath(expected)), GetFileSha256(exedatei(publishedName)));
        // The update file and its signature, or nothing.
        QCOMPARE(FFolder.entryList({QStringLiteral("ZQConnect.*")}, QDir::Files).size(),
                 expected.isEmpty() ? 0 : 2);
    }

    // A download server that accepts and never answers does not hold the start: the check goes on beside
    // the program, and the newer program it fetches once the server answers waits for the next start.
    void aSilentServerLeavesTheUpdateForTheNextStart()
    {
        auto connector = programOf(QStringLiteral("1.20.10.27"));
        // Replaces the long deadline from recordingConnector with the class's own start deadline,
        // so the start really stops waiting.
        connector->SetStartDeadline(TZQConnector::StartDeadlineMilliseconds);
        WriteVersionedCopy(program(), exedatei(QStringLiteral("ZQConnect")), QStringLiteral("1.20.11.3"));
        // The relay forwards to the download server's port; HoldAfter(0) holds the connection here
        // and HoldAfter(-1) releases it later.
        THoldingRelay relay(QUrl(FServer->DownloadAddress()).port());
        relay.HoldAfter(0);
        // Only the port is changed, so the download address keeps its scheme, host and path but
        // now goes through the relay.
        QUrl address(FServer->DownloadAddress());
        address.setPort(relay.serverPort());
        DownloadServer::SetAddress(address.toString());
        // Attached before the check so the late end cannot be missed.
        QSignalSpy lateEnd(connector.get(), &TZQConnector::LateCheckEnded);

        // With the server held, the start gives up, hands nothing over and counts no end.
        QVERIFY(!connector->UpdateAvailable());
        QCOMPARE(handedOver(), QString());
        QCOMPARE(FEnds, 0);
        QCOMPARE(connector->ReadyVersion(), QString());

        // Releasing the relay lets the check that went on in the background finish its download.
        relay.HoldAfter(-1);
        QVERIFY(lateEnd.wait(30000));
        // The fetched version is ready, yet nothing is handed over during the running start.
        QCOMPARE(connector->ReadyVersion(), QStringLiteral("1_201103"));
        QCOMPARE(handedOver(), QString());
        QCOMPARE(FEnds, 0);

        // The next start gets a refused server, so it can hand over only the copy fetched by the
        // late check.
        DownloadServer::SetAddress(closedAddress());
        auto nextStart = recordingConnector();
        // The copy from the earlier start is found locally and handed over.
        QVERIFY(nextStart->UpdateAvailable());
        QCOMPARE(handedOver(), FFolder.filePath(QStringLiteral("ZQConnect.1_201103")));
    }

    // The start waits for what needs no server however short its deadline: a copy fetched before is handed
    // over by a check begun before the window is made, as by one the start begins itself.
    void aCopyFetchedBeforeIsHandedOverWhateverTheDeadline_data()
    {
        // Runs the same check once with BeginUpdateCheck called before UpdateAvailable and once
        // without it.
        QTest::addColumn<bool>("begunBefore");
        QTest::newRow("begun before the window") << true;
        QTest::newRow("begun by the start") << false;
    }
    void aCopyFetchedBeforeIsHandedOverWhateverTheDeadline()
    {
        QFETCH(bool, begunBefore);
        DownloadServer::SetAddress(closedAddress());
        auto connector = programOf(QStringLiteral("1.20.10.27"));
        // A deadline of 0 leaves no time for the server, so only the local part can produce the
        // result.
        connector->SetStartDeadline(0);
        const QString copy = FFolder.filePath(QStringLiteral("ZQConnect.1_201103"));
        WriteVersionedCopy(program(), copy, QStringLiteral("1.20.11.3"));
        SignAsMaker(copy, QStringLiteral("ZQConnect"));
        if (begunBefore)
            connector->BeginUpdateCheck();
        QVERIFY(connector->UpdateAvailable());
        QCOMPARE(handedOver(), copy);
        // The hand-over started once in both rows.
        QCOMPARE(FEnds, 1);
    }

    // Versions are compared as numbers, and nothing older than what this folder has run is handed over:
    // a genuinely signed old version never replaces a newer one.
    void nothingOlderIsHandedOver_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("newestRun"); // kept in the version folder; empty for none
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("expected"); // the update file; empty for none
        QTest::newRow("1.9 is older than 1.10") << "1.10.0.0" << QString() << "1.9.0.0" << QString();
        QTest::newRow("1.10 is newer than 1.9") << "1.9.0.0" << QString() << "1.10.0.0"
                                                << "ZQConnect.1_100000";
        QTest::newRow("10.x is newer than 9.x") << "9.5.0.0" << QString() << "10.0.0.0"
                                                << "ZQConnect.10_00000";
        QTest::newRow("equal") << "1.20.0.0" << QString() << "1.20.0.0" << QString();
        QTest::newRow("older than the newest this folder ran") << "1.10.0.0"
                                                               << "1.30.0.0"
                                                               << "1.20.0.0" << QString();
    }

    void nothingOlderIsHandedOver()
    {
        QFETCH(QString, running);
        QFETCH(QString, newestRun);
        QFETCH(QString, published);
        QFETCH(QString, expected);
        auto connector = programOf(running);
        if (!newestRun.isEmpty()) {
            // The Status folder may not exist yet in a fresh folder.
            QDir().mkpath(FFolder.filePath(QStringLiteral("ZQVersions/Status")));
            // The newest run version is kept in dotted form under the program's name.
            WriteTextFile(FFolder.filePath(QStringLiteral("ZQVersions/Status/NEWEST_ZQConnect")),
                          newestRun.toLatin1());
        }
        // Publishes the row's version in the fixture's download area, so the check can reach it.
        WriteVersionedCopy(program(), exedatei(QStringLiteral("ZQConnect")), published);
        // An update is reported only in rows that name an update file.
        QCOMPARE(connector->UpdateAvailable(), !expected.isEmpty());
        QCOMPARE(handedOver(), expected.isEmpty() ? QString() : FFolder.filePath(expected));
    }

    // The running version counts as run once the program says it has started, not at its check: a version
    // that ends before its window shows leaves the floor where it was.
    void theFloorRisesOnlyOnceTheProgramHasStarted()
    {
        // The refused server leaves nothing to hand over, so only the floor file can change.
        DownloadServer::SetAddress(closedAddress());
        auto connector = programOf(QStringLiteral("1.30.0.0"));
        // The floor is the NEWEST file in the Status folder, holding the highest version this
        // folder has run.
        const QString floor = FFolder.filePath(QStringLiteral("ZQVersions/Status/NEWEST_ZQConnect"));
        QDir().mkpath(QFileInfo(floor).path());
        WriteTextFile(floor, "1.20.0.0");
        QVERIFY(!connector->UpdateAvailable());
        QCOMPARE(ReadTextFile(floor), QByteArray("1.20.0.0"));
        // Only ProgramStarted raises the floor to the running version.
        connector->ProgramStarted();
        QCOMPARE(ReadTextFile(floor), QByteArray("1.30.0.0"));
    }

    // A missing updater is not replaced by an older one than this folder had, however genuine.
    void anOlderUpdaterIsNotInstalled()
    {
        DownloadServer::SetAddress(closedAddress());
        auto connector = programOf(QStringLiteral("1.0.0.0"));
        // With the updater beside the program, the call answers true and records that updater's
        // version.
        QVERIFY(connector->EnsureUpdaterPresent()); // the updater beside the program is noted
        // Reads the version of the updater that was present, before it is removed.
        const QString newestRun =
            TMyToolsEXE::getVersionNR(FFolder.filePath(QLatin1String(UpdaterFileName)), false);
        // Removes the updater so that the next call has to install a replacement.
        QVERIFY(QFile::remove(FFolder.filePath(QLatin1String(UpdaterFileName))));
        WriteVersionedCopy(QStringLiteral(ZQUPDATER_PATH),
                           FFolder.filePath(QStringLiteral("ZQUpdater.0_10000")), QStringLiteral("0.1.0.0"));
        SignAsMaker(FFolder.filePath(QStringLiteral("ZQUpdater.0_10000")), QStringLiteral("ZQUpdater"));
        // The genuine but older copy is refused and nothing is put in the updater's place.
        QVERIFY(!connector->EnsureUpdaterPresent());
        QVERIFY(!QFileInfo::exists(FFolder.filePath(QLatin1String(UpdaterFileName))));
        // Confirms the recorded updater was a different version than 0_10000, so the refusal comes
        // from the floor and not from an equal version.
        QVERIFY(newestRun != QStringLiteral("0_10000"));
    }

    // A program that cannot write its own folder (a package install) keeps its update files in the user's
    // data folder, hands nothing over, and announces a newer published version at the first start that
    // finds it, never again.
    void aProgramThatCannotWriteItsFolderOnlyAnnounces()
    {
        // A private data folder, used as XDG_DATA_HOME, so the user-specific state lands where the
        // test can inspect it.
        const QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        const auto restoreData = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
        // Only the files are kept; the connector returned here is destroyed at once, and the one
        // under test is made after the folder is locked.
        programOf(QStringLiteral("1.20.10.27"), true);
        // Without ZQVersions no state is left in the program's folder.
        QDir(FFolder.filePath(QStringLiteral("ZQVersions"))).removeRecursively(); // as a package installs it
        WriteVersionedCopy(program(), exedatei(QStringLiteral("ZQConnect")), QStringLiteral("1.20.11.3"));
        // The folder's contents before the check; they are compared afterwards to show nothing was
        // written there.
        const QStringList installed = FFolder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Root writes where the mode forbids it; an immutable folder stops root too.
        const bool root = ::geteuid() == 0;
        // If neither chattr nor the permission change works, the check could write the folder, so
        // the test is skipped instead.
        if (root ? QProcess::execute("chattr", {"+i", FFolder.path()}) != 0
                 : !QFile::setPermissions(FFolder.path(), QFile::ReadOwner | QFile::ExeOwner))
            QSKIP("the test's folder cannot be made unwritable here");
        // Makes the folder writable again at the end, so QTemporaryDir can remove it.
        const auto writable = qScopeGuard([&] {
            if (root)
                QProcess::execute("chattr", {"-i", FFolder.path()});
            else
                QFile::setPermissions(FFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        const auto connector = recordingConnector();

        // An unwritable program folder means the program cannot replace itself.
        QVERIFY(!connector->ReplacesItself());
        QVERIFY(!connector->UpdateAvailable());
        // The newer published version is announced, though nothing is installed.
        QCOMPARE(connector->NewerVersion(), QStringLiteral("1_201103"));
        QVERIFY(handedOver().isEmpty());
        QCOMPARE(FFolder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), installed);
        const QString state = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // AppLocalDataLocation lies inside the data folder given in XDG_DATA_HOME.
        QVERIFY(state.startsWith(data.path()));
        // The program information is written under the user's data folder instead of the program's
        // folder.
        QVERIFY(QFileInfo::exists(
            state + QStringLiteral("/ZQVersions/%1/ZQConnect.inf").arg(GetLocalComputerName())));

        // An hour later (the check's marker gone) the same version is not announced again.
        QVERIFY(QFile::remove(state + QStringLiteral("/ZQVersions/Status/FUNKTION_QUICKUPDATE_ZQConnect")));
        // A second start with its own connector, as at the next launch.
        const auto again = recordingConnector();
        QVERIFY(!again->UpdateAvailable());
        // The list was read again (the marker is back), but the version already announced is not
        // announced a second time.
        QVERIFY(again->NewerVersion().isEmpty());
        QVERIFY(handedOver().isEmpty());
        QVERIFY(
            QFileInfo::exists(state + QStringLiteral("/ZQVersions/Status/FUNKTION_QUICKUPDATE_ZQConnect")));
    }

    void onlyAGenuineNewerFileIsHandedOver_data()
    {
        // A third value, "older", stands for a signed program of version 0.9.0.0.
        QTest::addColumn<QString>("content");     // what the server has at the address: "newer", "text"
        QTest::addColumn<QString>("listVersion"); // what the list promises
        QTest::addColumn<bool>("rightHash");      // the list's "sha256": right, or wrong
        QTest::addColumn<bool>("withHash");
        QTest::addColumn<bool>("expected");
        // The list's version names the target file, e.g. 1_00001 gives ZQConnect.1_00001.
        QTest::newRow("genuine, with hash") << "newer"
                                            << "1_00001" << true << true << true;
        // Without a hash in the list, the signature and version checks alone decide.
        QTest::newRow("genuine, no hash in the list") << "newer"
                                                      << "1_00001" << false << false << true;
        // A wrong hash refuses an otherwise genuine file.
        QTest::newRow("hash differs") << "newer"
                                      << "1_00001" << false << true << false;
        // Text served under a promised version is neither signed nor a program, so it must be
        // refused.
        QTest::newRow("an error page instead of a program") << "text"
                                                            << "1_99999" << true << true << false;
        // A signed program older than the list's version must be refused.
        QTest::newRow("the file is older than the list says") << "older"
                                                              << "1_99999" << true << true << false;
    }

    void onlyAGenuineNewerFileIsHandedOver()
    {
        QFETCH(QString, content);
        QFETCH(QString, listVersion);
        QFETCH(bool, rightHash);
        QFETCH(bool, withHash);
        QFETCH(bool, expected);
        // A server for this test only, so the list and the file can be published at the addresses
        // chosen here.
        const TStaticHttpServer server;
        QVERIFY2(server.Error().isEmpty(), qPrintable(server.Error()));
        DownloadServer::SetAddress(server.Address());
        auto connector = programOf(QStringLiteral("1.0.0.0"));
        const QString published = server.Folder() + QStringLiteral("/files/ZQConnect");
        QDir().mkpath(server.Folder() + QStringLiteral("/files"));
        // The error page is plain text; every other row gets a versioned copy of the program.
        if (content == QLatin1String("text"))
            WriteTextFile(published, "<html>Not here</html>");
        else
            WriteVersionedCopy(program(), published,
                               content == QLatin1String("newer") ? QStringLiteral("1.0.0.1")
                                                                 : QStringLiteral("0.9.0.0"));
        // Text is left unsigned; programs get the maker's signature for ZQConnect.
        if (content != QLatin1String("text"))
            SignAsMaker(published, QStringLiteral("ZQConnect"));
        // A wrong hash is 64 'a' characters, the length of a SHA-256 in hex.
        const QString hash = rightHash ? GetFileSha256(published) : QString(64, QLatin1Char('a'));
        server.Publish(
            QStringLiteral("downloads/Down.json"),
            listOf(server, listVersion, QStringLiteral("/files/ZQConnect"), withHash ? hash : QString()));
        // The update file is named from the list's version, not from the file's own version.
        const QString target = FFolder.filePath(QStringLiteral("ZQConnect.") + listVersion);
        QCOMPARE(connector->UpdateAvailable(), expected);
        QCOMPARE(handedOver(), expected ? target : QString());
        // A refused download leaves no file under the target name.
        QCOMPARE(QFileInfo::exists(target), expected);
    }

    // Only what the maker signed, for this program and this version, is handed over: a newer copy in the
    // update folder without such a signature is left alone and nothing runs.
    void unsignedCopiesAreNeverRun_data()
    {
        // Each row damages or replaces the signature of a newer local copy in another way.
        QTest::addColumn<QString>("signature");
        QTest::newRow("no signature") << "none";
        QTest::newRow("another key") << "other key";
        QTest::newRow("another file's signature") << "other file";
        // The maker's key, but the trusted comment names a version that is not this copy's.
        QTest::newRow("another version in the comment") << "program:ZQConnect version:1_00009";
        // The maker's key, but the trusted comment names another program.
        QTest::newRow("another program in the comment") << "program:ZQUpdater version:1_00001";
        QTest::newRow("a damaged signature file") << "damaged";
        // The old minisign form, made with the demo key file.
        QTest::newRow("a signature of the old form") << "legacy";
    }

    void unsignedCopiesAreNeverRun()
    {
        QFETCH(QString, signature);
        // Refused address: only the local copy can be offered.
        DownloadServer::SetAddress(closedAddress());
        auto connector = programOf(QStringLiteral("1.0.0.0"));
        const QString copy = FFolder.filePath(QStringLiteral("ZQConnect.1_00001"));
        WriteVersionedCopy(program(), copy, QStringLiteral("1.0.0.1"));
        // Where the signature of the copy is expected; each branch below puts something else or
        // nothing there.
        const QString signatureFile = ProgramSignature::SignaturePath(copy);
        // A fresh key pair without a password, which minisign makes with -G -W; the copy is signed
        // with it and the right comment.
        if (signature == QLatin1String("other key")) {
            QTemporaryDir keys;
            QProcess generate;
            generate.start("minisign",
                           {"-G", "-W", "-p", keys.filePath("k.pub"), "-s", keys.filePath("k.key")});
            QVERIFY(generate.waitForFinished(30000) && generate.exitCode() == 0);
            QProcess sign;
            sign.start("minisign", {"-S", "-s", keys.filePath("k.key"), "-m", copy, "-t",
                                    ProgramSignature::TrustedComment("ZQConnect", "1_00001")});
            QVERIFY(sign.waitForFinished(30000) && sign.exitCode() == 0);
        } else if (signature == QLatin1String("other file")) {
            // A file of the same version with other content is signed properly, and its signature
            // is moved to the copy, so the signature does not match the copy's bytes.
            const QString other = FFolder.filePath(QStringLiteral("other"));
            WriteVersionedCopy(program(), other, QStringLiteral("1.0.0.1"));
            WriteTextFile(other, "anders");
            SignAsMaker(other, QStringLiteral("ZQConnect"),
                        ProgramSignature::TrustedComment("ZQConnect", "1_00001"));
            QVERIFY(QFile::rename(ProgramSignature::SignaturePath(other), signatureFile));
        } else if (signature.startsWith(QLatin1String("program:"))) {
            // The row's text is used as the trusted comment.
            SignAsMaker(copy, QStringLiteral("ZQConnect"), signature);
        } else if (signature == QLatin1String("damaged")) {
            SignAsMaker(copy, QStringLiteral("ZQConnect"));
            QFile file(signatureFile);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray text = file.readAll();
            // Flips the lowest bit of the character ten places into the second line, which in a
            // minisign file holds the signature.
            text[text.indexOf('\n') + 10] ^= 1;
            QVERIFY(file.seek(0) && file.write(text) == text.size());
        } else if (signature == QLatin1String("legacy")) {
            QTemporaryDir keys;
            QProcess sign;
            // -l makes minisign write the legacy form.
            sign.start("minisign", {"-S", "-l", "-s", QStringLiteral(ZQ_DEMO_UPDATE_KEY_FILE), "-m", copy,
                                    "-t", ProgramSignature::TrustedComment("ZQConnect", "1_00001")});
            QVERIFY(sign.waitForFinished(30000) && sign.exitCode() == 0);
        }
        // Whatever the row, nothing is handed over and nothing ends.
        QVERIFY(!connector->UpdateAvailable());
        QCOMPARE(handedOver(), QString());
        QCOMPARE(FEnds, 0);
        // The unsigned copy stays where it is.
        QVERIFY(QFileInfo::exists(copy));

        // Signed as the maker signs, the same copy is handed over.
        SignAsMaker(copy, QStringLiteral("ZQConnect"));
        QVERIFY(connector->UpdateAvailable());
        QCOMPARE(handedOver(), copy);
    }

    // A signed older program renamed as a newer one is no newer program.
    void aSignedOlderProgramRenamedAsNewerIsNotRun()
    {
        DownloadServer::SetAddress(closedAddress());
        auto connector = programOf(QStringLiteral("1.0.0.5"));
        const QString copy = FFolder.filePath(QStringLiteral("ZQConnect.1_00009"));
        WriteVersionedCopy(program(), copy, QStringLiteral("1.0.0.1"));
        // Signed with a trusted comment that agrees with the name but not with the file's own
        // version.
        SignAsMaker(copy, QStringLiteral("ZQConnect"),
                    ProgramSignature::TrustedComment("ZQConnect", "1_00009"));
        // Rejected: the version read from the file decides.
        QVERIFY(!connector->UpdateAvailable());
        // Signed again with the default comment; the copy is still older than the running program.
        SignAsMaker(copy, QStringLiteral("ZQConnect"));
        QVERIFY(!connector->UpdateAvailable());
        QCOMPARE(handedOver(), QString());
    }

    // An updater fetched without a valid signature is deleted, never installed or run.
    void aFetchedUpdaterWithoutSignatureIsDeleted_data()
    {
        // One row publishes no signature, the other a maker's signature for ZQConnect instead of
        // ZQUpdater.
        QTest::addColumn<bool>("withSignature");
        QTest::newRow("no signature") << false;
        QTest::newRow("a signature for another program") << true;
    }

    void aFetchedUpdaterWithoutSignatureIsDeleted()
    {
        QFETCH(bool, withSignature);
        const TStaticHttpServer server;
        QVERIFY2(server.Error().isEmpty(), qPrintable(server.Error()));
        DownloadServer::SetAddress(server.Address());
        // No updater beside the program, so EnsureUpdaterPresent has to fetch one.
        auto connector = programOf(QStringLiteral("1.0.0.0"), false);
        // The updater is published under Downloads/Exedatei on the static server.
        const QString published = server.Folder() + QStringLiteral("/Downloads/Exedatei/ZQUpdater");
        QDir().mkpath(server.Folder() + QStringLiteral("/Downloads/Exedatei"));
        WriteVersionedCopy(QStringLiteral(ZQUPDATER_PATH), published, QString());
        if (withSignature)
            SignAsMaker(published, QStringLiteral("ZQConnect"));
        QVERIFY(!connector->EnsureUpdaterPresent());
        // Neither in the updater's place nor anywhere in ZQVersions does a ZQUpdater file remain.
        QVERIFY(!QFileInfo::exists(FFolder.filePath(QLatin1String(UpdaterFileName))));
        QCOMPARE(QDir(FFolder.filePath(QStringLiteral("ZQVersions"))).entryList({"ZQUpdater*"}, QDir::Files),
                 QStringList());
    }

    // The check with a key that minisign made, for a file that minisign signed.
    void aMinisignKeyAndSignatureAreAccepted()
    {
        // Key, file and signature live in their own temporary folder, apart from the test's
        // program folder.
        QTemporaryDir keys;
        QProcess generate;
        generate.start("minisign", {"-G", "-W", "-p", keys.filePath("k.pub"), "-s", keys.filePath("k.key")});
        QVERIFY(generate.waitForFinished(30000) && generate.exitCode() == 0);
        const QString file = keys.filePath("ZQConnect");
        // The trusted comment 1_20304 matches the stamped version 1.2.3.4.
        WriteVersionedCopy(QCoreApplication::applicationFilePath(), file, QStringLiteral("1.2.3.4"));
        QProcess sign;
        sign.start("minisign", {"-S", "-s", keys.filePath("k.key"), "-m", file, "-t",
                                ProgramSignature::TrustedComment("ZQConnect", "1_20304")});
        QVERIFY(sign.waitForFinished(30000) && sign.exitCode() == 0);
        QFile publicKey(keys.filePath("k.pub"));
        QVERIFY(publicKey.open(QIODevice::ReadOnly));
        // Reads the public key file minisign wrote; an unreadable key fails here.
        const std::optional<Minisign::TPublicKey> key = Minisign::ReadPublicKey(publicKey.readAll());
        QVERIFY(key);
        // An empty text means the signature passed with the given key.
        QCOMPARE(ProgramSignature::Check(file, QStringLiteral("ZQConnect"), key), QString());
        // Without a key argument the build's key is used, which did not sign this file, so an
        // error text comes back.
        QVERIFY(!ProgramSignature::Check(file, QStringLiteral("ZQConnect")).isEmpty()); // not the build's key
    }

    void listsThatAreNoListsEndTheCheck_data()
    {
        QTest::addColumn<QByteArray>("list");
        // Each row publishes a list that must end the check without a hand-over.
        QTest::newRow("members of the wrong type")
            << QByteArray("{\"lastChanged\":5,\"downFileList\":\"x\"}");
        QTest::newRow("items not objects")
            << QByteArray("{\"lastChanged\":\"2026-01-01T00:00:00.000Z\",\"downFileList\":{\"listHelper\":[1]"
                          ",\"items\":[7]}}");
        QTest::newRow("broken JSON") << QByteArray("{\"lastChanged\":\"2026-01-01T00:00:00.000Z\",");
        // A version containing folder separators and parent steps must not turn into a file name.
        QTest::newRow("a version that leaves the folder") << QByteArray(
            "{\"lastChanged\":\"2026-01-01T00:00:00.000Z\",\"downFileList\":{\"listHelper\":[1],\"items\":[{"
            "\"filename\":\"ZQConnect\",\"version\":\"9/../../x\",\"uRL\":\"http://127.0.0.1:1/x\"}]}}");
    }

    void listsThatAreNoListsEndTheCheck()
    {
        QFETCH(QByteArray, list);
        const TStaticHttpServer server;
        QVERIFY2(server.Error().isEmpty(), qPrintable(server.Error()));
        DownloadServer::SetAddress(server.Address());
        // Published before the connector exists, so the first check reads this list.
        server.Publish(QStringLiteral("downloads/Down.json"), list);
        auto connector = programOf(QStringLiteral("1.0.0.0"));
        QVERIFY(!connector->UpdateAvailable());
        QCOMPARE(handedOver(), QString());
        // The marker exists: the hour counts as checked even though the list was refused.
        QVERIFY(QFileInfo::exists(markerPath()));
    }

    void theUpdaterBesideTheProgramIsEnough()
    {
        // Refused address: the updater beside the program must be enough without a server.
        DownloadServer::SetAddress(closedAddress());
        auto connector = programOf(QStringLiteral("1.0.0.0"));
        // A newer unsigned updater copy sits in the folder but must not replace the present
        // updater.
        WriteVersionedCopy(QStringLiteral(ZQUPDATER_PATH),
                           FFolder.filePath(QStringLiteral("ZQUpdater.1_300000")), QStringLiteral("3.0.0.0"));
        QVERIFY(connector->EnsureUpdaterPresent());
        // The present updater keeps its built version 1_210000.
        QCOMPARE(TMyToolsEXE::getVersionNR(FFolder.filePath(QLatin1String(UpdaterFileName)), false),
                 QStringLiteral("1_210000"));
    }

    void theNewestUpdaterCopyInTheUpdateFolderIsTaken()
    {
        DownloadServer::SetAddress(closedAddress());
        // No updater beside the program, so the copies in the folder decide.
        auto connector = programOf(QStringLiteral("1.0.0.0"), false);
        WriteTextFile(FFolder.filePath(QLatin1String(UpdaterLogName))); // the log of an earlier update
        WriteVersionedCopy(QStringLiteral(ZQUPDATER_PATH),
                           FFolder.filePath(QStringLiteral("ZQUpdater.1_191220")),
                           QStringLiteral("1.19.12.20"));
        WriteVersionedCopy(QStringLiteral(ZQUPDATER_PATH),
                           FFolder.filePath(QStringLiteral("ZQUpdater.1_200115")),
                           QStringLiteral("1.20.1.15"));
        // The newer copy lacks the execute bit, so the install must set it.
        QFile::setPermissions(FFolder.filePath(QStringLiteral("ZQUpdater.1_200115")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        SignAsMaker(FFolder.filePath(QStringLiteral("ZQUpdater.1_200115")), QStringLiteral("ZQUpdater"));
        QVERIFY(connector->EnsureUpdaterPresent());
        const QFileInfo updater(FFolder.filePath(QLatin1String(UpdaterFileName)));
        // The newest signed copy, 1_200115, is installed.
        QCOMPARE(TMyToolsEXE::getVersionNR(updater.filePath(), false), QStringLiteral("1_200115"));
        // Executable after install, though the copy was not.
        QVERIFY(updater.isExecutable());
    }

    void theUpdaterIsFetchedFromTheDownloadArea()
    {
        // No updater locally; the fixture's server must supply it.
        auto connector = programOf(QStringLiteral("1.0.0.0"), false);
        // The built updater is published under UpdaterFileName in the download area.
        QVERIFY(QFile::copy(QStringLiteral(ZQUPDATER_PATH), exedatei(QLatin1String(UpdaterFileName))));
        QVERIFY(connector->EnsureUpdaterPresent());
        const QFileInfo updater(FFolder.filePath(QLatin1String(UpdaterFileName)));
        // The installed updater is byte for byte the published one.
        QCOMPARE(GetFileSha256(updater.filePath()), GetFileSha256(QStringLiteral(ZQUPDATER_PATH)));
        QVERIFY(updater.isExecutable());
    }

    void withoutUpdaterTheStartGoesOnAtOnce_data()
    {
        QTest::addColumn<bool>("temporaryCopy"); // a ".temp" name in the update folder: nothing is fetched
        QTest::addColumn<bool>("serverUp");
        QTest::newRow("no server") << false << false;
        // The server runs, but only a ".temp" copy is in the folder, so nothing is fetched.
        QTest::newRow("only a temporary copy") << true << true;
        // The server runs but publishes no updater.
        QTest::newRow("server without updater") << false << true;
    }

    // Without an updater to fetch, the start goes on: no message box, no second attempt in the same hour
    // (an updater published meanwhile is fetched only after it), and no hand-over.
    void withoutUpdaterTheStartGoesOnAtOnce()
    {
        QFETCH(bool, temporaryCopy);
        QFETCH(bool, serverUp);
        if (!serverUp)
            DownloadServer::SetAddress(closedAddress());
        auto connector = programOf(QStringLiteral("1.0.0.0"), false);
        if (temporaryCopy)
            WriteTextFile(FFolder.filePath(QStringLiteral("ZQUpdater.exe_{0A}.temp")));
        // Every 20 ms the timer accepts and counts any modal message box, so a box would neither
        // block the test nor pass unseen.
        int boxes = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxes;
                box->accept();
            }
        });
        closer.start(20);
        // No updater can be had in any row.
        QVERIFY(!connector->EnsureUpdaterPresent());
        // Without an updater the run of the update answers false, so the start goes on.
        QVERIFY(!connector->ZQUpdaterRunUpdate(program()));
        QCOMPARE(handedOver(), QString());
        QCOMPARE(boxes, 0);

        // Now the fixture's server publishes an updater.
        DownloadServer::SetAddress(FServer->DownloadAddress());
        QVERIFY(QFile::copy(QStringLiteral(ZQUPDATER_PATH), exedatei(QLatin1String(UpdaterFileName))));
        // Still false: the download was tried within this hour and is not tried again.
        QVERIFY(!connector->EnsureUpdaterPresent());
        // The temporary-copy row ends here, as nothing is fetched while it exists.
        if (temporaryCopy)
            return;
        QFile marker(
            FFolder.filePath(QStringLiteral("ZQVersions/Status/FUNKTION_UPDATERDOWNLOAD_ZQConnect")));
        QVERIFY(marker.open(QIODevice::ReadWrite));
        // Backdating the updater download marker 61 minutes moves it out of the hour.
        QVERIFY(marker.setFileTime(QDateTime::currentDateTime().addSecs(-61 * 60),
                                   QFileDevice::FileModificationTime));
        marker.close();
        // Now the published updater is fetched.
        QVERIFY(connector->EnsureUpdaterPresent());
        QCOMPARE(boxes, 0);
    }

    void theUpdaterReplacesItsOwnFile()
    {
        // The updater itself is the running program here, at version 1.19.1.30.
        const QString self = FFolder.filePath(QLatin1String(UpdaterFileName));
        WriteVersionedCopy(QStringLiteral(ZQUPDATER_PATH), self, QStringLiteral("1.19.1.30"));
        const QString newer = FFolder.filePath(QStringLiteral("ZQUpdater.1_210000"));
        WriteVersionedCopy(QStringLiteral(ZQUPDATER_PATH), newer, QStringLiteral("1.21.0.0"));
        // A connector for the updater's own file, without recording hooks.
        TZQConnector connector(self);
        // The call answers false, and the replacement is checked by the file's version below.
        QVERIFY(!connector.ApplyUpdate(newer));
        QCOMPARE(TMyToolsEXE::getVersionNR(self, false), QStringLiteral("1_210000"));
        QVERIFY(QFileInfo(self).isExecutable());
        // The old updater is kept under Backups with its version 1_190130.
        QCOMPARE(TMyToolsEXE::getVersionNR(FFolder.filePath(QStringLiteral("Backups/ZQUpdater")), false),
                 QStringLiteral("1_190130"));
        // A newer file that is not there: the old one is back under its name.
        QVERIFY(!connector.ApplyUpdate(FFolder.filePath(QStringLiteral("ZQUpdater.missing"))));
        // The updater from the first call stays in place.
        QCOMPARE(TMyToolsEXE::getVersionNR(self, false), QStringLiteral("1_210000"));
    }

    // The settings of proxy.config reach the update check's downloads and the server connection: through a
    // real tinyproxy, with and without its basic authentication, as its log shows.
    void checkAndServerCallsGoThroughTheProxy_data()
    {
        // Each row runs the whole check once through the proxy, with or without its user and
        // password.
        QTest::addColumn<bool>("withAuth");
        QTest::newRow("with basic authentication") << true;
        QTest::newRow("without authentication") << false;
    }

    void checkAndServerCallsGoThroughTheProxy()
    {
        QFETCH(bool, withAuth);
        // The proxy's log is read below to show which requests passed through it.
        const TTinyproxy proxy(FServer->RestPort(), withAuth);
        QVERIFY2(proxy.Error().isEmpty(), qPrintable(proxy.Error()));
        TMyProxyConf settings;
        settings.SetHost(QStringLiteral("127.0.0.1"));
        settings.SetPort(proxy.Port());
        if (withAuth) {
            settings.SetUsername(QLatin1String(TTinyproxy::User));
            settings.SetPassword(QLatin1String(TTinyproxy::Password));
        }
        // proxy.config is read from ZQVersions, which the connector has not created yet.
        QVERIFY(QDir().mkpath(FFolder.filePath(QStringLiteral("ZQVersions"))));
        settings.WriteFile(FFolder.filePath(QStringLiteral("ZQVersions/proxy.config")));

        // Created after the file is written, so it loads these settings.
        auto connector = programOf(QStringLiteral("1.0.0.0"));
        // The loaded settings equal what was written.
        QCOMPARE(connector->getTProxySettings(), settings);
        WriteVersionedCopy(program(), exedatei(QStringLiteral("ZQConnect")), QStringLiteral("1.0.0.1"));
        QVERIFY(connector->UpdateAvailable());
        QCOMPARE(handedOver(), FFolder.filePath(QStringLiteral("ZQConnect.1_00001")));
        // The list request went through the proxy.
        QVERIFY2(proxy.Log().contains(QLatin1String("/downloads/Down.json")), qPrintable(proxy.Log()));
        // So did the download of the newer program.
        QVERIFY2(proxy.Log().contains(QLatin1String("/Downloads/Exedatei/ZQConnect")),
                 qPrintable(proxy.Log()));

        // The server connection takes the connector's proxy settings.
        TFServCon servCon(connector->MyProxy());
        FServer->Aim(servCon.RestCon());
        // Logs in with the fixture's demo account.
        servCon.SetLoginUsername(QStringLiteral("admin@ps-nord.de"));
        servCon.SetLoginPassword(QLatin1String(TServerFixture::DemoPassword));
        QVERIFY(servCon.isConnected());
        // A CONNECT to the REST port shows the server connection tunnelled through the proxy.
        QVERIFY2(proxy.Log().contains(QStringLiteral("CONNECT 127.0.0.1:%1").arg(FServer->RestPort())),
                 qPrintable(proxy.Log()));
    }

    void proxySettingsComeFromTheVersionFolder()
    {
        const QString versions = FFolder.filePath(QStringLiteral("ZQVersions"));
        QVERIFY(QDir().mkpath(versions));
        const QString proxyFile = versions + QStringLiteral("/proxy.config");
        // Writes JSON in the encrypted form proxy.config is expected to have.
        const auto writeEncrypted = [&](const QString& AJson) {
            WriteTextFile(proxyFile, CryptTools::ZQVerschluesseln(AJson).toLatin1());
        };
        // The member names differ in case; Host and PORT are still read.
        writeEncrypted(QStringLiteral("{\"Host\":\"127.0.0.1\",\"PORT\":3128}"));
        // The constructor loads the settings from the program folder's ZQVersions.
        TZQConnector connector(program());
        QCOMPARE(connector.getTProxySettings().Host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(connector.getTProxySettings().Port(), 3128);
        QCOMPARE(connector.getTProxySettings().Username(), QString());

        // A damaged file keeps what was loaded; so does a loading without file.
        WriteTextFile(proxyFile, "not encrypted at all");
        // SetPathUpdate reloads the file from the given folder.
        connector.SetPathUpdate(FFolder.path());
        QCOMPARE(connector.MyProxy().Port(), 3128);
        QVERIFY(QFile::remove(proxyFile));
        connector.SetPathUpdate(FFolder.path());
        QCOMPARE(connector.MyProxy().Port(), 3128);
        // A damaged file at the start: a fresh record.
        writeEncrypted(QStringLiteral("[\"no object\"]"));
        // A connector that starts with such a file has default proxy settings.
        QCOMPARE(TZQConnector(program()).MyProxy(), TMyProxyConf());

        // Another update folder brings its own file.
        const QString other = FFolder.filePath(QStringLiteral("updates"));
        QVERIFY(QDir().mkpath(other + QStringLiteral("/ZQVersions")));
        TMyProxyConf record;
        record.SetHost(QStringLiteral("proxy.example"));
        record.SetPort(8081);
        record.SetUsername(QStringLiteral("u"));
        record.SetPassword(QStringLiteral("p"));
        // The record is written to the other folder's own ZQVersions.
        record.WriteFile(other + QStringLiteral("/ZQVersions/proxy.config"));
        connector.SetPathUpdate(other);
        // The update folder is stored with a trailing slash.
        QCOMPARE(connector.PathUpdate(), other + QLatin1Char('/'));
        // Moving to the other folder loads its proxy file in full, with user and password.
        QCOMPARE(connector.MyProxy(), record);
    }
};

int main(int argc, char* argv[])
{
    // QApplication rather than QCoreApplication, because a test looks for modal message boxes.
    QApplication application(argc, argv);
    TestZQConnector test;
    // Runs every private slot of the test object in declaration order, with the command-line
    // options passed on.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_zqconnector.moc"
