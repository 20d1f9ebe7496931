#include "tests/testsupport/ServerFixture.h"

#include "platform/rest/RestConnection.h"
#include "settings/ServerSettings.h"

#include <QDeadlineTimer>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

TServerFixture::TServerFixture(int ASessionIdleSeconds, int AScale, const QStringList& AServerArguments,
                               const QStringList& ADemoArguments, int AOpenFileLimit)
{
    const QString data = DataFolder();
    FDownloadTls = AServerArguments.contains(QStringLiteral("--download-tls"));
    QStringList demo = QStringList{"--demo", data} + ADemoArguments;
    if (AScale > 0)
        demo << "--scale" << QString::number(AScale);
    if (QProcess::execute(QStringLiteral(ZQSERVER_PATH), demo) != 0) {
        FError = QStringLiteral("zqserver --demo failed");
        return;
    }
    FServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server ends with the test, even when the test crashes.
    FServer.setChildProcessModifier([AOpenFileLimit] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (AOpenFileLimit > 0) {
            const rlimit limit{rlim_t(AOpenFileLimit), rlim_t(AOpenFileLimit)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
    const QStringList serving =
        QStringList{"--data",          data, "--rest-port",    "0",
                    "--download-port", "0",  "--session-idle", QString::number(ASessionIdleSeconds)} +
        AServerArguments;
    FServer.start(QStringLiteral(ZQSERVER_PATH), serving);
    QByteArray output;
    const QDeadlineTimer deadline(60000);
    while (!output.contains("zqserver ready\n") && !deadline.hasExpired() &&
           FServer.state() != QProcess::NotRunning) {
        FServer.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        output += FServer.readAllStandardOutput();
    }
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("rest-port "))
            FRestPort = line.mid(10).toInt();
        if (line.startsWith("download-port "))
            FDownloadPort = line.mid(14).toInt();
    }
    if (!output.contains("zqserver ready\n") || FRestPort == 0)
        FError = QStringLiteral("zqserver did not come up: ") + QString::fromLocal8Bit(output);
}

TServerFixture::~TServerFixture()
{
    if (FServer.state() == QProcess::NotRunning)
        return;
    FServer.terminate();
    if (!FServer.waitForFinished(10000))
        FServer.kill();
    FServer.waitForFinished(10000);
}

QString TServerFixture::DownloadAddress() const
{
    return QStringLiteral("%1://%2:%3@127.0.0.1:%4")
        .arg(FDownloadTls ? QLatin1String("https") : QLatin1String("http"))
        .arg(QLatin1String(ZQServerSettings::DownloadUser), QLatin1String(ZQServerSettings::DownloadPassword))
        .arg(FDownloadPort);
}

void TServerFixture::Aim(TRestConnection& AConnection) const
{
    AConnection.Host = QStringLiteral("127.0.0.1");
    AConnection.Port = FRestPort;
    AConnection.AddCaCertificates(QSslCertificate::fromPath(CaFile()));
}

std::unique_ptr<TRestConnection> TServerFixture::ConnectionFor(const QString& AEmail) const
{
    auto connection = std::make_unique<TRestConnection>();
    Aim(*connection);
    connection->SetUserName(AEmail);
    connection->SetPassword(QLatin1String(DemoPassword));
    return connection;
}

QByteArray TServerFixture::Sql(const QString& AStatement) const
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {DataFolder() + QStringLiteral("/zq.sqlite3"), AStatement});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qFatal("sqlite3 failed: %s", process.readAllStandardError().constData());
    return process.readAllStandardOutput().trimmed();
}
