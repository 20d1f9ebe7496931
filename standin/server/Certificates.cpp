#include "standin/server/Certificates.h"

#include "standin/server/DemoKeys.h"
#include "util/ZQError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>

namespace {

void openssl(const QString& AFolder, const QStringList& AArguments)
{
    // The working directory is AFolder, so the relative file names in AArguments resolve there. A
    // timeout after 60 s, a crash or a nonzero exit code is a failure, and its message carries
    // openssl's error output with whitespace collapsed.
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
    // The file is truncated, and a short write also counts as failure.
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
    // Existing server files are reused only under the matching authority. Otherwise they are
    // issued anew, so server.pem is always signed by the ca.pem written next.
    if (demoAuthority && folder.exists(QStringLiteral("server.pem")) &&
        folder.exists(QStringLiteral("server.key")))
        return;
    // The demo authority, which builds other than Release trust; a folder made by an older stand-in gets it
    // and a server certificate signed by it.
    writeFile(folder.filePath(QStringLiteral("ca.pem")), ZQDemoKeys::CaPem);
    writeFile(folder.filePath(QStringLiteral("ca.key")), ZQDemoKeys::CaKey);
    // A new P-256 key without a passphrase (-nodes), plus a signing request for CN 127.0.0.1.
    openssl(AFolder, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                      "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"});
    // Names the IPv4 and IPv6 loopback addresses and localhost, marks the certificate as no
    // authority, and limits it to server use.
    writeFile(folder.filePath(QStringLiteral("server.ext")),
              "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
              "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    // Signs for 3650 days. -CAcreateserial lets openssl create the serial file on the first run.
    openssl(AFolder, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                      "-CAcreateserial", "-out", "server.pem", "-days", "3650", "-extfile", "server.ext"});
}

QSslConfiguration ServerTls(const QString& AFolder)
{
    Ensure(AFolder);
    const QDir folder(AFolder);
    QFile certificate(folder.filePath(QStringLiteral("server.pem")));
    QFile key(folder.filePath(QStringLiteral("server.key")));
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        throw EZQError(QStringLiteral("cannot read the server certificate in %1").arg(AFolder));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The intermediate profile of current TLS guidance for an elliptic-curve certificate: TLS 1.2 with
    // forward-secret AEAD suites only (no CBC, no SHA-1), and TLS 1.3.
    static const QStringList suites = {"ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-ECDSA-AES256-GCM-SHA384",
                                       "ECDHE-ECDSA-CHACHA20-POLY1305", "TLS_AES_128_GCM_SHA256",
                                       "TLS_AES_256_GCM_SHA384",        "TLS_CHACHA20_POLY1305_SHA256"};
    QList<QSslCipher> ciphers;
    // Keeps only the listed suites that the TLS backend in use supports. A listed name it does not
    // know drops out silently.
    for (const QSslCipher& cipher : QSslConfiguration::supportedCiphers()) {
        if (suites.contains(cipher.name()))
            ciphers << cipher;
    }
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setCiphers(ciphers);
    tls.setLocalCertificate(QSslCertificate(&certificate, QSsl::Pem));
    // Read as an EC key, matching the key Ensure creates. A key of another kind yields a null key.
    tls.setPrivateKey(QSslKey(&key, QSsl::Ec, QSsl::Pem));
    // Qt reports unparsable PEM with null objects rather than by throwing, so both are checked
    // here.
    if (tls.localCertificate().isNull() || tls.privateKey().isNull())
        throw EZQError(QStringLiteral("the server certificate in %1 is damaged").arg(AFolder));
    return tls;
}

} // namespace Certificates
