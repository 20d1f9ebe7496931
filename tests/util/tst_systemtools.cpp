/*
 * Tests helpers of SystemTools, TMyTools*, OwnEnvironment and the free functions for GUIDs, file
 * sizes and file replacement. runningExecutable compares against ZQ_STARTED_AS when that variable
 * is set. startedThroughALinkKeepsTheLinksPath sets it when it starts this same test binary again
 * through a symbolic link and runs only that test, so the child's exit code carries the result.
 * The ProcessStart tests do not wait for the program they start. They poll for a marker file,
 * which their scripts create by writing a .tmp file and renaming it, so the marker only appears
 * complete.
 */
#include "util/CheckedFile.h"
#include "util/MyTools.h"
#include "util/OwnEnvironment.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Paths and names of the running executable, GUIDs, file sizes and the start of programs.
class TestSystemTools : public QObject
{
    Q_OBJECT

private slots:
    // The rows expect every ".exe", in any letter case and anywhere in the name, to be removed,
    // while other extensions lose only the last one, as "backup.tar.gz" shows.
    void nameWithoutExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper-case extension") << "Setup.EXE"
                                              << "Setup";
        QTest::newRow("extension twice") << "a.exe.exe"
                                         << "a";
        QTest::newRow("extension twice in other cases") << "Tool.Exe.EXE"
                                                        << "Tool";
        QTest::newRow("only the last extension counts") << "backup.tar.gz"
                                                        << "backup.tar";
        QTest::newRow("no extension") << "ZQConnect"
                                      << "ZQConnect";
        QTest::newRow("extension text inside the name") << "my.exefile.exe"
                                                        << "myfile";
    }

    void nameWithoutExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(SystemTools::NameWithoutExtension(name), expected);
    }

    // Run through a symbolic link (below), the test expects the link's path.
    void runningExecutable()
    {
        // The variable is set only in the child started by startedThroughALinkKeepsTheLinksPath;
        // otherwise the path Qt reports is expected.
        const QString expected =
            qEnvironmentVariable("ZQ_STARTED_AS", QCoreApplication::applicationFilePath());
        const QString name = QFileInfo(expected).fileName();
        const QString path = SystemTools::GetExePath();
        QCOMPARE(path, expected);
        QCOMPARE(SystemTools::GetExeName(), name);
        QCOMPARE(TMyToolsEXE::getNameWithEx(), name);
        // The test binary's name has no ".exe", so nothing is cut and the result equals the full
        // name.
        QCOMPARE(SystemTools::GetExeNameWithoutExtension(), name);
        QCOMPARE(TMyToolsDirectory::GetExePath(), path);
        // The directory is expected with a trailing '/'.
        QCOMPARE(SystemTools::GetExeDirectory(), QFileInfo(expected).absolutePath() + QLatin1Char('/'));
        QCOMPARE(TMyToolsDirectory::GetExeFolder(), SystemTools::GetExeDirectory());
    }

    void startedThroughALinkKeepsTheLinksPath()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("linked-tool"));
        // QFile::link makes a symbolic link here, and its target is this test binary.
        QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), link));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZQ_STARTED_AS"), link);
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(dir.path());
        // Started as "./linked-tool" from the link's folder so that the child sees the link's
        // path. The argument makes QTest run only runningExecutable.
        child.start(QStringLiteral("./linked-tool"), {QStringLiteral("runningExecutable")});
        QVERIFY(child.waitForFinished(30000));
        // On failure, the child's test output is shown as the message.
        QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
    }

    // A name without a path is found on PATH and gets its parameters.
    void processStartFindsProgramsOnThePath()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("marker.txt"));
        // The bare name "sh" must be found on PATH. The parameter string uses double quotes to
        // group "-c" and its script into separate arguments.
        QVERIFY(SystemTools::ProcessStart(QStringLiteral("sh"),
                                          QStringLiteral("-c \"echo started > '%1'\"").arg(marker)));
        // ProcessStart returns without waiting, so the marker is polled for up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
    }

    void guidsAreBracedUpperCaseAndNew()
    {
        static const QRegularExpression form(
            QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
        const QString first = GetNewGUID();
        const QString second = GetNewGUID();
        QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
        QVERIFY2(form.match(second).hasMatch(), qPrintable(second));
        // 36 characters of hexadecimal digits and dashes plus the two braces.
        QCOMPARE(first.size(), 38);
        QVERIFY(first != second);
    }

    void fileByteSize()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("data.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(12345, 'x'));
        file.close();
        QCOMPARE(GetFileByteSize(file.fileName()), qint64(12345));

        const QString missing = dir.filePath(QStringLiteral("missing.bin"));
        // A missing file must throw EZQError whose message names the path, not return a size.
        try {
            GetFileByteSize(missing);
            QFAIL("a missing file has no size");
        } catch (const EZQError& error) {
            QVERIFY2(error.Message().contains(missing), qPrintable(error.Message()));
        }
    }

    // A file replaced at once is whole, keeps its mode and leaves nothing beside it; one that cannot be
    // written is reported and the old one stays.
    void aFileReplacedAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ZQConnect.inf"));
        constexpr int modeBits = 0x7077; // owner, group and others, not the running user's
        // An empty result means success. A new file gets read and write for the owner and read for
        // group and others.
        QVERIFY(ReplaceFileContent(path, "first", std::nullopt, false).isEmpty());
        QCOMPARE(QFile::permissions(path) & modeBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // After the mode is narrowed to owner-only, replacing the content must keep that mode
        // (309) rather than restore the default.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(ReplaceFileContent(path, "second, longer", std::nullopt, false).isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second, longer"));
        QCOMPARE(QFile::permissions(path) & modeBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // No temporary or backup file may remain beside the target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"ZQConnect.inf"});

        // A missing folder is not created; the reason comes back as text instead of an exception.
        QCOMPARE(ReplaceFileContent(dir.filePath(QStringLiteral("missing/ZQConnect.inf")), "lost",
                                    std::nullopt, false),
                 QStringLiteral("den Ordner gibt es nicht"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("folder/inside"))));
        // A folder in the file's place is reported, and 319 shows that it and its contents are
        // left untouched.
        QCOMPARE(ReplaceFileContent(dir.filePath(QStringLiteral("folder")), "not over a folder", std::nullopt,
                                    false),
                 QStringLiteral("an der Stelle der Datei steht ein Ordner"));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder/inside"))).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"ZQConnect.inf"});
    }

    void freeClearsTheVariableBeforeReleasing()
    {
        // The destructor records whether the variable was already null at the moment of deletion,
        // which is true only if free clears it first.
        struct Watched
        {
            Watched** variable;
            bool* clearedFirst;
            ~Watched() { *clearedFirst = *variable == nullptr; }
        };
        bool clearedFirst = false;
        Watched* object = nullptr;
        object = new Watched{&object, &clearedFirst};
        TMyToolsObjects::free(object);
        QVERIFY(object == nullptr);
        QVERIFY(clearedFirst);
        TMyToolsObjects::free(object); // an empty variable is left alone
    }

    void processStartRunsAProgramWithItsParameters()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("record.sh"));
        const QString marker = dir.filePath(QStringLiteral("marker.txt"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script writes each argument followed by '|' into "$1.tmp" and renames that to "$1".
        // The first argument is the marker path itself, so it appears in the expected content.
        file.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The double quotes keep "third word" as one argument, giving marker|second|third word| in
        // the file.
        QVERIFY(
            SystemTools::ProcessStart(script, QStringLiteral("\"%1\" second \"third word\"").arg(marker)));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
        QFile result(marker);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(result.readAll()), marker + QStringLiteral("|second|third word|"));
    }

    // What the program sets in its own environment for its libraries stays its own: a program it starts
    // gets the environment as it was, with what the user set.
    void programsStartedGetTheEnvironmentAsItWas_data()
    {
        QTest::addColumn<QByteArray>("given"); // by the user; empty: not set
        QTest::addColumn<QByteArray>("seenHere");
        QTest::addColumn<QByteArray>("seenThere");
        // "set here": the user did not set the variable, so SetUnlessGiven sets "own" in this
        // process, yet the started script sees it unset. "given by the user": the user's value
        // wins and is passed on.
        QTest::newRow("set here") << QByteArray() << QByteArray("own") << QByteArray("unset");
        QTest::newRow("given by the user") << QByteArray("user") << QByteArray("user") << QByteArray("user");
    }

    void programsStartedGetTheEnvironmentAsItWas()
    {
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, seenHere);
        QFETCH(QByteArray, seenThere);
        // Each row uses its own name because the environment persists between rows. Otherwise, the
        // "own" from the first row would look like a user's value in the second.
        const char* name = given.isEmpty() ? "ZQ_TEST_OWN_SETTING" : "ZQ_TEST_GIVEN_SETTING";
        if (!given.isEmpty())
            qputenv(name, given);
        OwnEnvironment::SetUnlessGiven(name, "own");
        QCOMPARE(qgetenv(name), seenHere);

        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("record.sh"));
        const QString marker = dir.filePath(QStringLiteral("marker.txt"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // ${NAME-unset} prints "unset" when the variable is absent from the child's environment.
        file.write(QByteArray("#!/bin/sh\nprintf '%s' \"${") + name +
                   "-unset}\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(SystemTools::ProcessStart(script, QStringLiteral("\"%1\"").arg(marker)));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
        QFile result(marker);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll(), seenThere);
    }
};

QTEST_GUILESS_MAIN(TestSystemTools)
#include "tst_systemtools.moc"
