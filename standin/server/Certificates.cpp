#include "standin/server/Certificates.h"

#include "standin/server/DemoKeys.h"
#include "util/ZQError.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

void openssl(const QString& AFolder, const QStringList& AArguments)
{
    QProcess process;
    process.setWorkingDirectory(AFolder);
    process.start(QStringLiteral("openssl"), AArguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw EZQError(QStringLiteral("openssl failed: %1")
                           .arg(QString::fromLocal8Bit(process.readAllStandardError()).simplified()));
}

void writeFile(const QString& APath, const QByteArray& AContent)
{
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly) || file.write(AContent) != AContent.size())
        throw EZQError(QStringLiteral("cannot write %1").arg(APath));
}

} // namespace

namespace Certificates {

void Ensure(const QString& AFolder)
{
    const QDir folder(AFolder);
    QFile authority(folder.filePath(QStringLiteral("ca.pem")));
    const bool demoAuthority =
        authority.open(QIODevice::ReadOnly) && authority.readAll() == ZQDemoKeys::CaPem;
    authority.close();
    if (demoAuthority && folder.exists(QStringLiteral("server.pem")) &&
        folder.exists(QStringLiteral("server.key")))
        return;
    // The demo authority, which builds other than Release trust; a folder made by an older stand-in gets it
    // and a server certificate signed by it.
    writeFile(folder.filePath(QStringLiteral("ca.pem")), ZQDemoKeys::CaPem);
    writeFile(folder.filePath(QStringLiteral("ca.key")), ZQDemoKeys::CaKey);
    openssl(AFolder, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                      "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"});
    writeFile(folder.filePath(QStringLiteral("server.ext")),
              "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
              "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    openssl(AFolder, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                      "-CAcreateserial", "-out", "server.pem", "-days", "3650", "-extfile", "server.ext"});
}

} // namespace Certificates
