#include "settings/ServerSettings.h"
#include "tests/testsupport/ServerFixture.h"
#include "tests/testsupport/VersionedFiles.h"
#include "update/UpdateNames.h"
#include "util/MyTools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// The whole self-update with the real programs: ZQConnect 1.0.0.0 in a folder of its own finds 1.0.0.1 in
// the stand-in's download list, fetches the updater and the new version, hands over and ends; ZQUpdater
// replaces it, keeps the old one in "Backups" and starts the new one. The program reaches the download
// server at the address it was built with, so the stand-in serves on that port.
class TestSelfUpdate : public QObject
{
    Q_OBJECT

private:
    static QString readAll(const QString& APath)
    {
        QFile file(APath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void aPublishedVersionReplacesTheProgram()
    {
        const TServerFixture server(
            1800, 0, {QStringLiteral("--download-port"), QString::number(ZQServerSettings::DownloadPort)});
        QVERIFY2(
            server.Error().isEmpty(),
            qPrintable(QStringLiteral("the stand-in must serve downloads on port %1 (is ./run running?): %2")
                           .arg(ZQServerSettings::DownloadPort)
                           .arg(server.Error())));
        QTemporaryDir dir;
        const QDir folder(dir.path());
        const QString program = folder.filePath(QStringLiteral("ZQConnect"));
        WriteVersionedCopy(QStringLiteral(ZQCONNECT_PATH), program, QStringLiteral("1.0.0.0"));
        const QString exedatei = server.DownloadArea() + QStringLiteral("/downloads/Exedatei/");
        QVERIFY(QFile::copy(QStringLiteral(ZQUPDATER_PATH), exedatei + QLatin1String(UpdaterFileName)));
        QVERIFY(QFile::copy(QStringLiteral(ZQCONNECT_PATH), exedatei + QStringLiteral("ZQConnect")));
        QCOMPARE(QProcess::execute(QStringLiteral(ZQTOOL_PATH),
                                   {"set-version", exedatei + QStringLiteral("ZQConnect"), "1.0.0.1"}),
                 0);

        // The start waits for the check only so long: on a loaded machine (the sanitizers' build) the check
        // may finish beside the window, and then the next start hands the fetched program over.
        const QString fetchedSignature = folder.filePath(QStringLiteral("ZQConnect.1_00001.minisig"));
        bool handedOver = false;
        for (int start = 0; start < 2 && !handedOver; ++start) {
            QProcess client;
            client.setWorkingDirectory(dir.path());
            client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            client.start(program, {});
            handedOver = client.waitForFinished(30000);
            if (handedOver) {
                QCOMPARE(client.exitStatus(), QProcess::NormalExit);
                QCOMPARE(client.exitCode(), 0);
                break;
            }
            // Each file is put in place whole: once the signature is there, so is the program.
            const QDeadlineTimer fetched(120000);
            while (!QFileInfo::exists(fetchedSignature) && !fetched.hasExpired())
                QTest::qWait(100);
            client.kill();
            client.waitForFinished();
        }
        QVERIFY(handedOver);

        // The updater runs on after the program: its log ends with the start of the new one.
        const QString logPath = folder.filePath(QLatin1String(UpdaterLogName));
        const QRegularExpression started(QStringLiteral("Gestartet: .* \\(Prozess (\\d+)\\)"));
        QRegularExpressionMatch match;
        const QDeadlineTimer deadline(60000);
        while (!(match = started.match(readAll(logPath))).hasMatch() && !deadline.hasExpired())
            QTest::qWait(100);
        QVERIFY2(match.hasMatch(), qPrintable(readAll(logPath)));
        const pid_t restarted = pid_t(match.captured(1).toInt());
        const bool running = ::kill(restarted, 0) == 0;
        const QString runningFile = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(restarted));
        ::kill(restarted, SIGKILL);
        QVERIFY(running);
        QCOMPARE(runningFile, program);

        QCOMPARE(TMyToolsEXE::getVersionNR(program, false), QStringLiteral("1_00001"));
        QVERIFY(QFileInfo(program).isExecutable());
        QCOMPARE(TMyToolsEXE::getVersionNR(folder.filePath(QStringLiteral("Backups/ZQConnect")), false),
                 QStringLiteral("1_00000"));
        QVERIFY(QFileInfo(folder.filePath(QLatin1String(UpdaterFileName))).isExecutable());
        QCOMPARE(TMyToolsEXE::getVersionNR(folder.filePath(QStringLiteral("ZQConnect.1_00001")), false),
                 QStringLiteral("1_00001"));
    }
};

QTEST_GUILESS_MAIN(TestSelfUpdate)
#include "tst_selfupdate.moc"
