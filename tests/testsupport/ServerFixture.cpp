#include "tests/testsupport/ServerFixture.h"

#include "platform/data/ChangeLog.h"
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

namespace {

// A column's value as the database holds it, as text (the empty text for none).
QVariant storedValue(const TServerFixture& AServer, const QString& ATable, qint64 AId, const QString& AColumn)
{
    QByteArray value =
        AServer.Sql(QStringLiteral("SELECT \"%1\" FROM %2 WHERE id=%3").arg(AColumn, ATable).arg(AId));
    if (value.endsWith('\n'))
        value.chop(1);
    return QString::fromUtf8(value);
}

} // namespace

TDelta TServerFixture::ChangeOf(const QString& ATable, qint64 AId,
                                const QMap<QString, QVariant>& AValues) const
{
    TDelta change{TDelta::TKind::Modify, AId, AValues, {}};
    for (auto it = AValues.constBegin(); it != AValues.constEnd(); ++it)
        change.originals.insert(it.key(), storedValue(*this, ATable, AId, it.key()));
    return change;
}

TDelta TServerFixture::DeletionOf(const QString& ATable, qint64 AId) const
{
    TDelta deletion{TDelta::TKind::Delete, AId, {}, {}};
    const QList<QByteArray> columns =
        Sql(QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE name <> 'id'").arg(ATable))
            .split('\n');
    for (const QByteArray& column : columns) {
        if (!column.isEmpty())
            deletion.originals.insert(QString::fromUtf8(column),
                                      storedValue(*this, ATable, AId, QString::fromUtf8(column)));
    }
    return deletion;
}
