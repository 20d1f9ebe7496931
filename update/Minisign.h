#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Detached Ed25519 signatures in minisign's format, so that the maker signs with `minisign -S` or
// `zqtool sign` and anyone checks with `minisign -V`. A public key is "Ed", its 8-byte id and the 32-byte
// key; a signature file holds an untrusted comment, "ED" (the file's BLAKE2b-512 signed; "Ed": the file
// itself), the key id and the signature, the trusted comment, and the signature of signature and trusted
// comment together. The cryptography is libsodium's.
namespace Minisign {

struct TPublicKey
{
    QByteArray keyId; // 8 bytes
    QByteArray key;   // 32 bytes
};

struct TSecretKey
{
    QByteArray keyId;  // 8 bytes
    QByteArray secret; // 64 bytes, libsodium's form (seed and public key)
};

struct TSignature
{
    QByteArray algorithm; // "ED" or "Ed"
    QByteArray keyId;
    QByteArray signature;
    QString trustedComment;
    QByteArray globalSignature;
};

// A public key from the text of a ".pub" file or its base64 line alone; nothing for anything else.
std::optional<TPublicKey> ReadPublicKey(const QByteArray& AText);
// An unencrypted secret key file (`minisign -G -W`); raises EZQError with the reason otherwise.
TSecretKey ReadSecretKey(const QByteArray& AText);
// The public half of a secret key.
TPublicKey PublicKeyOf(const TSecretKey& AKey);
// The parts of a signature file; nothing for a text of another shape.
std::optional<TSignature> ReadSignature(const QByteArray& AText);

// The text of a signature file of the file at AFilePath (prehashed, "ED"); raises EZQError when the file
// cannot be read.
QByteArray Sign(const TSecretKey& AKey, const QString& AFilePath, const QString& ATrustedComment);
// Whether ASignatureText is a valid signature of the file at AFilePath by AKey: the empty text when it is,
// else the reason in German. ATrustedComment receives the trusted comment of a valid signature.
QString Verify(const TPublicKey& AKey, const QString& AFilePath, const QByteArray& ASignatureText,
               QString* ATrustedComment = nullptr);

} // namespace Minisign
