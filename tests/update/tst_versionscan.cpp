/*
 * Checks NewestVersion, which looks through a folder for copies of a program and returns the one
 * with the newest version. makeFiles fills a fresh temporary folder with copies of this test
 * binary stamped with a version, or with plain text files that carry none. Each test then scans
 * the folder and compares the returned candidate and the tempNoted flag. A start file, when given,
 * sets the version to beat, and only a strictly newer copy replaces it. Files named with '.temp'
 * are noted through tempNoted instead of being returned.
 */
#include "tests/testsupport/VersionedFiles.h"
#include "update/VersionScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Looking through the update folder for the newest copy of a program, by version keys compared as text.
class TestVersionScan : public QObject
{
    Q_OBJECT

private:
    // Files named "name=version" ("" for a text file) in a fresh folder; the path of the one named "start".
    static void makeFiles(const QDir& AFolder, const QStringList& AFiles)
    {
        // The text before the first '=' is the file name and everything after it is the version,
        // so 'ZQConnect.txt=' gives an empty version and therefore a text file.
        for (const QString& file : AFiles) {
            const QString name = file.section(QLatin1Char('='), 0, 0);
            const QString version = file.section(QLatin1Char('='), 1);
            if (version.isEmpty())
                WriteTextFile(AFolder.filePath(name));
            else
                WriteVersionedCopy(QCoreApplication::applicationFilePath(), AFolder.filePath(name), version);
        }
    }

private slots:
    void newestCopyWins_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("start");        // a file name in the folder, or empty
        QTest::addColumn<QStringList>("expected"); // names that may win (ties: the first the folder lists)
        QTest::newRow("newer copy wins")
            << QStringList{"ZQConnect=1.20.10.27", "ZQConnect.1_201103=1.20.11.3"} << "ZQConnect"
            << QStringList{"ZQConnect.1_201103"};
        QTest::newRow("older copy does not")
            << QStringList{"ZQConnect=1.20.11.3", "ZQConnect.1_201027=1.20.10.27"} << "ZQConnect"
            << QStringList{"ZQConnect"};
        QTest::newRow("equal copy does not")
            << QStringList{"ZQConnect=1.20.11.3", "ZQConnect.1_201103=1.20.11.3"} << "ZQConnect"
            << QStringList{"ZQConnect"};
        QTest::newRow("tie between copies")
            << QStringList{"ZQConnect=1.0.0.0", "ZQConnect.a=2.0.0.0", "ZQConnect.b=2.0.0.0"} << "ZQConnect"
            << QStringList{"ZQConnect.a", "ZQConnect.b"};
        QTest::newRow("no version never wins")
            << QStringList{"ZQConnect=1.0.0.0", "ZQConnect.txt="} << "ZQConnect" << QStringList{"ZQConnect"};
        // This row and the next pass only if the parts are ordered as numbers: compared as plain
        // text, '1.9' would sort after '1.20' and '9.5' after '10.0'.
        QTest::newRow("1.9 is older than 1.20")
            << QStringList{"ZQConnect=1.20.0.0", "ZQConnect.1_90000=1.9.0.0"} << "ZQConnect"
            << QStringList{"ZQConnect"};
        QTest::newRow("10.0 is newer than 9.5")
            << QStringList{"ZQConnect=9.5.0.0", "ZQConnect.10_00000=10.0.0.0"} << "ZQConnect"
            << QStringList{"ZQConnect.10_00000"};
        // A longer name that merely begins with the base, such as 'ZQConnectX.1', is not taken as
        // a copy even with a higher version.
        QTest::newRow("other names are not looked at")
            << QStringList{"ZQConnect=1.0.0.0", "ZQConnectX.1=9.0.0.0", "Other.1=9.0.0.0"} << "ZQConnect"
            << QStringList{"ZQConnect"};
        // With no start there is no version to beat; the log is a text file without a version, so
        // the versioned file wins.
        QTest::newRow("without start the first program counts")
            << QStringList{"ZQUpdater.log=", "ZQUpdater.1=1.0.0.0"} << "" << QStringList{"ZQUpdater.1"};
    }

    void newestCopyWins()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, start);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        makeFiles(folder, files);
        // The base is the first file's name up to its first '.', so each row lists the program
        // first; for the last row it is 'ZQUpdater'.
        const QString base = files.first().section(QLatin1Char('='), 0, 0).section(QLatin1Char('.'), 0, 0);
        const TVersionScan scan =
            NewestVersion(dir.path(), base, start.isEmpty() ? QString() : folder.filePath(start), false);
        QStringList winners;
        // Of tied copies the one listed first wins.
        for (const QString& name : folder.entryList(QDir::Files, QDir::Unsorted))
            if (expected.contains(name))
                winners << folder.filePath(name);
        // Taking the first expected file in the unsorted listing accepts whichever tied copy the
        // folder order puts first.
        QCOMPARE(scan.candidate, winners.first());
        // None of these rows has a '.temp' file, so nothing may be noted.
        QVERIFY(!scan.tempNoted);
    }

    // A '.temp' file with a higher version is noted but not returned; after the real copy is
    // removed there is no candidate, yet the note stays.
    void temporaryNamesAreNotedNotTaken()
    {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        makeFiles(folder, {"ZQUpdater.1_210000=1.21.0.0", "ZQUpdater.exe_{0A}.temp=9.0.0.0"});
        TVersionScan scan = NewestVersion(dir.path(), QStringLiteral("ZQUpdater"), QString(), true);
        QCOMPARE(scan.candidate, folder.filePath(QStringLiteral("ZQUpdater.1_210000")));
        QVERIFY(scan.tempNoted);

        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("ZQUpdater.1_210000"))));
        scan = NewestVersion(dir.path(), QStringLiteral("ZQUpdater"), QString(), true);
        QCOMPARE(scan.candidate, QString());
        QVERIFY(scan.tempNoted);
    }

    // A text file has no version, so it neither becomes the candidate nor sets the note.
    void aFileWithoutVersionIsNoCandidate()
    {
        QTemporaryDir dir;
        makeFiles(QDir(dir.path()), {"ZQUpdater.log="});
        const TVersionScan scan = NewestVersion(dir.path(), QStringLiteral("ZQUpdater"), QString(), true);
        QCOMPARE(scan.candidate, QString());
        QVERIFY(!scan.tempNoted);
    }

    // A '.temp' in the folder's own path sets no note; the versioned file inside it is still
    // found.
    void aFolderNamedTempHidesNothing()
    {
        QTemporaryDir dir;
        QDir folder(dir.path());
        QVERIFY(folder.mkdir(QStringLiteral("x.temp")) && folder.cd(QStringLiteral("x.temp")));
        makeFiles(folder, {"ZQUpdater.1_210000=1.21.0.0"});
        const TVersionScan scan = NewestVersion(folder.path(), QStringLiteral("ZQUpdater"), QString(), true);
        QCOMPARE(scan.candidate, folder.filePath(QStringLiteral("ZQUpdater.1_210000")));
        QVERIFY(!scan.tempNoted);
    }
};

QTEST_GUILESS_MAIN(TestVersionScan)
#include "tst_versionscan.moc"
