#pragma once

#include <QSslConfiguration>
#include <QString>

// The TLS certificates of the stand-in: the demo certificate authority "ca.pem" (standin/keys/demo-ca.pem,
// which builds other than Release trust), and the server's certificate for 127.0.0.1 and localhost signed
// by it, made once with openssl in the data folder.
namespace Certificates {

// Makes them when they are missing; throws EZQError when openssl fails.
void Ensure(const QString& AFolder);
// The server's TLS settings with the certificate in AFolder, made when missing; throws EZQError when it
// cannot be read or made.
QSslConfiguration ServerTls(const QString& AFolder);

} // namespace Certificates
