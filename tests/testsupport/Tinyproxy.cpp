#include "tests/testsupport/Tinyproxy.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

TTinyproxy::TTinyproxy(int AConnectPort, bool ABasicAuth, const QString& AUpstream)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    FPort = probe.serverPort();
    probe.close();
    // tinyproxy drops its rights to nobody, who must be able to write the log.
    QFile::setPermissions(FDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther);
    QFile config(FDir.filePath(QStringLiteral("tinyproxy.conf")));
    if (!config.open(QIODevice::WriteOnly)) {
        FError = QStringLiteral("cannot write the proxy's configuration");
        return;
    }
    QString text = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\nAllow 127.0.0.1\n"
                                  "LogLevel Info\nLogFile \"%2\"\nUser nobody\nGroup nogroup\n")
                       .arg(FPort)
                       .arg(FDir.filePath(QStringLiteral("log")));
    if (ABasicAuth)
        text += QStringLiteral("BasicAuth %1 %2\n").arg(QLatin1String(User), QLatin1String(Password));
    if (AConnectPort > 0)
        text += QStringLiteral("ConnectPort %1\n").arg(AConnectPort);
    if (!AUpstream.isEmpty())
        text += QStringLiteral("Upstream %1\n").arg(AUpstream);
    config.write(text.toUtf8());
    config.close();
    FProxy.start(QStringLiteral("tinyproxy"), {"-d", "-c", config.fileName()});
    if (!FProxy.waitForStarted()) {
        FError = QStringLiteral("tinyproxy did not start");
        return;
    }
    QTcpSocket ready;
    for (int i = 0; i < 100 && ready.state() != QAbstractSocket::ConnectedState; ++i) {
        QTest::qWait(50);
        ready.abort();
        ready.connectToHost(QHostAddress::LocalHost, quint16(FPort));
        ready.waitForConnected(1000);
    }
    if (ready.state() != QAbstractSocket::ConnectedState)
        FError = QStringLiteral("tinyproxy does not listen");
}

TTinyproxy::~TTinyproxy()
{
    FProxy.terminate();
    if (!FProxy.waitForFinished(5000))
        FProxy.kill();
}

QString TTinyproxy::Log() const
{
    QFile log(FDir.filePath(QStringLiteral("log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
