#include "config/MyProxyConf.h"
#include "config/ZQCConfig.h"
#include "download/DownloadRun.h"
#include "tests/testsupport/FaultyHttpServer.h"
#include "tests/testsupport/SmallDisk.h"
#include "tests/testsupport/VersionedFiles.h"
#include "util/CheckedFile.h"
#include "util/ZQError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// The limit of a file's size for this process while it lives; a write beyond fails (EFBIG) instead of
// ending the process.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t ABytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FBefore);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {ABytes, FBefore.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &FBefore); }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FBefore = {};
};

// What a write of one of the program's files said: an error's text, or nothing when it succeeded.
using TWriter = std::function<QString(const QString& APath)>;

QString saveConfig(const QString& APath)
{
    try {
        TZQCConfig config(APath);
        config.ConfigFile().SetUsername(QStringLiteral("a.user.with.a.long.name@praxis-nord.de"));
        config.SaveConfigfile();
        return {};
    } catch (const EZQError& error) {
        return error.Message();
    }
}

QString saveProxy(const QString& APath)
{
    try {
        TMyProxyConf proxy;
        proxy.SetHost(QStringLiteral("proxy.praxis-nord.de"));
        proxy.SetPort(3128);
        proxy.WriteFile(APath);
        return {};
    } catch (const EZQError& error) {
        return error.Message();
    }
}

QString saveMarker(const QString& APath)
{
    return ReplaceFileContent(APath, QByteArray("2.0.0.17, a version marker of some length"), std::nullopt,
                              true);
}

} // namespace

// Every file the program writes, on a disk that is full, limited, read-only or missing: the write fails with
// the reason in German, the file it would replace stays as it was, and nothing is left beside it.
class TestDiskFaults : public QObject
{
    Q_OBJECT

private:
    // A download of 10,000 bytes.
    TFaultyHttpServer FServer{TFaultyHttpServer::TBehaviour::Plain, 0, QByteArray(10000, 'd')};

    QString download(const QString& APath)
    {
        TDownloadRun run{TMyProxyConf()};
        QStringList log;
        run.OnLog = [&](const QString& ALine) {
            log << ALine;
        };
        try {
            run.OneFile(FServer.Address(QStringLiteral("/Neu.bin")), APath);
        } catch (const EZQError& error) {
            return error.Message();
        }
        if (log.contains(QStringLiteral("Download erfolgreich abgeschlossen")) != run.Errors().isEmpty())
            return QStringLiteral("<the log contradicts the errors: %1>").arg(log.join('|'));
        return run.Errors().join('|');
    }

private slots:
    void aFailedWriteKeepsTheOldFileAndSaysWhy_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said"); // a part of the text the user is shown
        const QStringList writers = {"config", "proxy", "marker", "download"};
        for (const QString& writer : writers) {
            QTest::addRow("%s, full disk", qPrintable(writer)) << writer << "full"
                                                               << "kein Platz mehr auf dem Datenträger";
            QTest::addRow("%s, read-only disk", qPrintable(writer)) << writer << "read-only"
                                                                    << "der Datenträger ist schreibgeschützt";
            QTest::addRow("%s, file size limit", qPrintable(writer))
                << writer << "size limit"
                << "die Datei ist größer, als erlaubt ist";
        }
        // Room for a part of the file only: the old version must not give way to a cut one.
        QTest::newRow("download, 8 KiB free for 10,000 bytes") << "download"
                                                               << "8 KiB free"
                                                               << "kein Platz mehr auf dem Datenträger";
        QTest::newRow("config, missing folder") << "config"
                                                << "missing"
                                                << "den Ordner gibt es nicht";
        QTest::newRow("marker, missing folder") << "marker"
                                                << "missing"
                                                << "den Ordner gibt es nicht";
        QTest::newRow("download, missing folder") << "download"
                                                  << "missing"
                                                  << "gibt es nicht.";
    }

    void aFailedWriteKeepsTheOldFileAndSaysWhy()
    {
        QFETCH(QString, writer);
        QFETCH(QString, fault);
        QFETCH(QString, said);
        const std::map<QString, TWriter> writers = {{"config", saveConfig},
                                                    {"proxy", saveProxy},
                                                    {"marker", saveMarker},
                                                    {"download", [this](const QString& APath) {
                                                         return download(APath);
                                                     }}};

        if (!TSmallDisk::Expected())
            QSKIP("needs a mount namespace: run through with_mount_namespace.sh");
        TSmallDisk disk(256 * 1024);
        QVERIFY2(disk.Error().isEmpty(), qPrintable(disk.Error()));
        const QString path = fault == "missing" ? disk.FilePath("gone/Neu.bin") : disk.FilePath("Neu.bin");
        const QByteArray old = "the version that works";
        if (fault != "missing")
            WriteTextFile(path, old);
        if (fault == "full")
            QVERIFY(disk.LeaveFree(0));
        if (fault == "8 KiB free")
            QVERIFY(disk.LeaveFree(8192));
        if (fault == "read-only")
            QVERIFY(disk.SetReadOnly());
        const QStringList before = QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden);

        QString text;
        {
            std::optional<TFileSizeLimit> limit;
            if (fault == "size limit")
                limit.emplace(32);
            text = writers.at(writer)(path);
        }
        QVERIFY2(text.contains(said), qPrintable(text));
        if (fault != "missing")
            QCOMPARE(ReadTextFile(path), old);
        QCOMPARE(QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden), before);
    }

    // zqtool ends with an error and the reason when the configuration cannot be saved.
    void zqtoolSaysWhenTheDiskIsFull()
    {
        if (!TSmallDisk::Expected())
            QSKIP("needs a mount namespace: run through with_mount_namespace.sh");
        TSmallDisk disk(64 * 1024);
        QVERIFY2(disk.Error().isEmpty(), qPrintable(disk.Error()));
        const QString path = disk.FilePath("PLXConfig.conf");
        QVERIFY(saveConfig(path).isEmpty());
        const QByteArray old = ReadTextFile(path);
        QVERIFY(disk.LeaveFree(0));
        QProcess tool;
        tool.start(ZQTOOL_PATH, {"config", "write", path, "--username", "another.user@praxis-nord.de"});
        QVERIFY(tool.waitForFinished(30000));
        QVERIFY(tool.exitCode() != 0);
        const QString error = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(error.contains("kein Platz mehr auf dem Datenträger"), qPrintable(error));
        QCOMPARE(ReadTextFile(path), old);
    }

    // A save that a kill ended after its temporary file was made leaves that file: the next save removes it,
    // and nothing else.
    void theNextSaveRemovesWhatAKillLeft()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("PLXConfig.conf");
        const QStringList left = {"PLXConfig.conf.{0F8FAD5B-D9CB-469F-A165-70867728950E}.temp",
                                  "PLXConfig.conf.{7C9E6679-7425-40DE-944B-E07FC1F90AE7}.temp"};
        const QStringList kept = {
            "PLXConfig.conf.backup", "proxy.config.{0F8FAD5B-D9CB-469F-A165-70867728950E}.temp",
            "PLXConfig.conf.{not-a-guid}.temp", "Large_{0F8FAD5B-D9CB-469F-A165-70867728950E}.temp"};
        for (const QString& name : left + kept)
            WriteTextFile(folder.filePath(name), "left");
        QVERIFY(saveConfig(path).isEmpty());
        QStringList expected = kept + QStringList{"PLXConfig.conf"};
        expected.sort();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), expected);
    }
};

QTEST_GUILESS_MAIN(TestDiskFaults)
#include "tst_diskfaults.moc"
