#include "standin/updater/UpdaterRun.h"
#include "tests/testsupport/ProcessState.h"
#include "tests/testsupport/VersionedFiles.h"
#include "update/UpdateNames.h"
#include "update/UpdaterParams.h"
#include "util/MyTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The stand-in updater ZQUpdater as a real process: it replaces a program that is a copy of zqtool (a
// program that ends at once when started without arguments) by a newer copy, keeps the old one in
// "Backups", starts the new one and writes its log into the update folder.
class TestUpdater : public QObject
{
    Q_OBJECT

private:
    // Recreated in each init; assigning a new one deletes the previous test's folder, so no test
    // sees another's files.
    std::unique_ptr<QTemporaryDir> FDir;
    QDir FFolder;

    QString program() const { return FFolder.filePath(QStringLiteral("ZQConnect")); }
    QString newer() const { return FFolder.filePath(QStringLiteral("ZQConnect.1_00001")); }
    // An absent log gives an empty string, so every contains check on it fails rather than the
    // read throwing.
    QString log() const
    {
        QFile file(FFolder.filePath(QLatin1String(UpdaterLogName)));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The program, newer file and update folder (with a trailing slash) go both into the parameter
    // struct and directly as arguments.
    QString jsonText() const
    {
        TZQUpdaterParams params;
        params.FExeFile = QStringLiteral("ZQConnect");
        params.FPathExeFile = program();
        params.FPathUpdateFile = newer();
        params.FPathUpdate = FFolder.path() + QLatin1Char('/');
        return BuildUpdaterCommandLine(QLatin1String(UpdaterTaskUpdate), program(), QString(), &params,
                                       params.FPathUpdate, newer());
    }

    QString legacyText() const
    {
        // Passing no parameter struct yields the legacy form of the text, which carries only the
        // direct arguments.
        return BuildUpdaterCommandLine(QLatin1String(UpdaterTaskUpdate), program(), QString(), nullptr,
                                       FFolder.path() + QLatin1Char('/'), newer());
    }

    // Runs ZQUpdater as the program starts it: the text through the command line's word splitting.
    int runUpdater(const QString& AText) const
    {
        QProcess updater;
        updater.start(QStringLiteral(ZQUPDATER_PATH), QProcess::splitCommand(AText));
        // A timeout or crash gives -1, so neither can pass for the exit codes 0 and 1 that the
        // tests compare against.
        if (!updater.waitForFinished(60000))
            return -1;
        return updater.exitStatus() == QProcess::NormalExit ? updater.exitCode() : -1;
    }

    void expectOldProgram() const
    {
        QCOMPARE(TMyToolsEXE::getVersionNR(program(), false), QStringLiteral("1_00000"));
        QVERIFY(log().contains(QLatin1String("Fehler: ")));
    }

private slots:
    void init()
    {
        // The folder name holds a space and a non-ASCII letter, so every path must survive the
        // word splitting in runUpdater.
        FDir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zq updater \u00FC-XXXXXX"));
        FFolder.setPath(FDir->path());
        WriteVersionedCopy(QStringLiteral(ZQTOOL_PATH), program(), QStringLiteral("1.0.0.0"));
        QVERIFY(QFile::setPermissions(program(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                     QFileDevice::ExeGroup));
        WriteVersionedCopy(QStringLiteral(ZQTOOL_PATH), newer(), QStringLiteral("1.0.0.1"));
        // The newer file is not executable, so the replaced program can only keep its execute
        // rights if the updater carries over the old file's mode, as checked below.
        QVERIFY(QFile::setPermissions(newer(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    void replacesBacksUpAndRestarts_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("JSON text") << true;
        QTest::newRow("legacy text") << false;
    }

    void replacesBacksUpAndRestarts()
    {
        QFETCH(bool, json);
        // Taken before the run, because afterwards the path names the new file.
        const QFileDevice::Permissions mode = QFile::permissions(program());
        QCOMPARE(runUpdater(json ? jsonText() : legacyText()), 0);
        QCOMPARE(TMyToolsEXE::getVersionNR(program(), false), QStringLiteral("1_00001"));
        QCOMPARE(QFile::permissions(program()), mode);
        const QString backup = FFolder.filePath(QStringLiteral("Backups/ZQConnect"));
        QCOMPARE(TMyToolsEXE::getVersionNR(backup, false), QStringLiteral("1_00000"));
        QCOMPARE(QFile::permissions(backup), mode);
        QVERIFY(QFileInfo::exists(newer())); // stays in the update folder
        const QString text = log();
        QVERIFY2(text.contains(QStringLiteral("Ersetzt: ") + program()), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Gestartet: %1 Version 1_00001").arg(program())),
                 qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("Fehler")));
        // Nothing else is left in the folder: no temporary file of the replacement.
        QCOMPARE(FFolder.entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"ZQConnect", "ZQConnect.1_00001", "ZQUpdater.log"}));
    }

    void waitsUntilTheProgramHasEnded()
    {
        // The program still runs when the updater starts (a copy of sleep under the program's name).
        QVERIFY(QFile::remove(program()));
        // Any running program serves; only its name matters, and once it ends it is overwritten by
        // the versioned copy.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program()));
        QProcess running;
        running.start(program(), {QStringLiteral("1.5")});
        QVERIFY(running.waitForStarted());
        // Sleeping 1.5 seconds keeps the program running past the updater's start, so this exit
        // code of 0 means the updater waited.
        QCOMPARE(runUpdater(jsonText()), 0);
        // The updater replaced the file only once the program had ended.
        QVERIFY(ProcessState::HasEnded(running.processId()));
        QVERIFY(running.waitForFinished(5000));
        QCOMPARE(TMyToolsEXE::getVersionNR(program(), false), QStringLiteral("1_00001"));
    }

    void aProgramThatDoesNotEndIsLeftInPlace()
    {
        QVERIFY(QFile::remove(program()));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program()));
        QProcess running;
        running.start(program(), {QStringLiteral("30")});
        QVERIFY(running.waitForStarted());
        TUpdaterRun run(jsonText(), FFolder.path());
        // A short wait makes the updater give up while the 30-second sleep still runs, instead of
        // the test waiting it out.
        run.SetExitWait(300);
        QCOMPARE(run.Run(), 1);
        running.kill();
        running.waitForFinished();
        // The same size as sleep shows that the file was never overwritten.
        QVERIFY(QFile(program()).size() == QFile(QStringLiteral("/bin/sleep")).size());
        QVERIFY2(log().contains(QStringLiteral("Fehler: %1 läuft noch.").arg(program())), qPrintable(log()));
        // Giving up happens before any backup is made.
        QVERIFY(!QFileInfo::exists(FFolder.filePath(QStringLiteral("Backups"))));
    }

    void failuresLeaveTheOldProgram_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("unreadable text") << "text";
        QTest::newRow("newer file missing") << "missing";
        QTest::newRow("newer file is no program") << "noprogram";
        QTest::newRow("backup folder cannot be made") << "backup";
        QTest::newRow("update file is older") << "older";
    }

    void failuresLeaveTheOldProgram()
    {
        QFETCH(QString, fault);
        QString text = jsonText();
        if (fault == QLatin1String("text")) {
            // The text has the JSON- prefix, but the updater cannot read what follows it.
            text = QStringLiteral("JSON-bm90IGpzb24=");
            // Without an update folder the log lies beside the updater; here it is run in-process.
            TUpdaterRun run(text, FFolder.path());
            QCOMPARE(run.Run(), 1);
            QVERIFY2(log().contains(QLatin1String("Fehler: Der Parametertext ist nicht lesbar.")),
                     qPrintable(log()));
            QCOMPARE(TMyToolsEXE::getVersionNR(program(), false), QStringLiteral("1_00000"));
            return;
        }
        if (fault == QLatin1String("missing"))
            QVERIFY(QFile::remove(newer()));
        if (fault == QLatin1String("noprogram")) {
            QVERIFY(QFile::remove(newer()));
            // A plain text file stands where the newer program should be.
            WriteTextFile(newer());
        }
        if (fault == QLatin1String("older")) {
            QVERIFY(QFile::remove(newer()));
            WriteVersionedCopy(QStringLiteral(ZQTOOL_PATH), newer(), QStringLiteral("0.9.0.0"));
        }
        if (fault == QLatin1String("backup"))
            WriteTextFile(FFolder.filePath(QStringLiteral("Backups"))); // a file where the folder should be
        // Every remaining fault must end the updater with exit code 1, a "Fehler: " line in the
        // log and the old version in place.
        QCOMPARE(runUpdater(text), 1);
        expectOldProgram();
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
