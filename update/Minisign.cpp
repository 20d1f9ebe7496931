/*
 * Reads minisign key and signature texts, and makes and checks prehashed Ed25519 signatures with
 * libsodium. Keys and signatures arrive as base64 lines decoded only at their exact expected size,
 * so the buffers handed to libsodium cover the lengths it reads. Sign and Verify both hash the
 * file in blocks and sign or check that hash. They then sign or check the signature joined with
 * the trusted comment, so neither the file nor the comment can change without one of the two
 * checks failing.
 */
#include "update/Minisign.h"

#include "util/ZQError.h"

#include <QFile>
#include <QList>
#include <sodium.h>

namespace Minisign {

namespace {

constexpr qsizetype KeyIdBytes = 8;
constexpr qsizetype MaxCommentBytes = 1024;

void ensureSodium()
{
    // sodium_init returns 1 when already initialised and -1 only on failure, so calling this
    // before every Sign and Verify does no harm.
    if (sodium_init() < 0)
        throw EZQError(QStringLiteral("Die Signaturprüfung kann nicht beginnen (libsodium)."));
}

// The base64 line of a key or signature: the text's only line, or the one after its comment.
QByteArray base64Line(const QByteArray& AText, int ALine)
{
    // In a .pub file the base64 line is index 1, after the comment; for the base64 line alone the
    // split gives one line, which is returned instead. A missing line gives an empty array, which
    // then fails the size check in decoded.
    const QList<QByteArray> lines = AText.trimmed().split('\n');
    if (lines.size() == 1 && ALine == 1)
        return lines.first().trimmed();
    return ALine < lines.size() ? lines[ALine].trimmed() : QByteArray();
}

std::optional<QByteArray> decoded(const QByteArray& ABase64, qsizetype ASize)
{
    const QByteArray::FromBase64Result result =
        QByteArray::fromBase64Encoding(ABase64, QByteArray::AbortOnBase64DecodingErrors);
    // The exact size is the parse's guard: a public key must decode to 42 bytes (2 + 8 + 32), and
    // anything longer or shorter is refused.
    if (!result || result.decoded.size() != ASize)
        return std::nullopt;
    return result.decoded;
}

// BLAKE2b-512 of a file, read in pieces so that memory stays flat.
QByteArray fileHash(const QString& AFilePath)
{
    QFile file(AFilePath);
    if (!file.open(QIODevice::ReadOnly))
        throw EZQError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                           .arg(AFilePath, file.errorString()));
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    // read returns 0 at the end and -1 on an error; both end the loop, and the error check after
    // it tells them apart.
    for (qint64 read; (read = file.read(block.data(), block.size())) > 0;)
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block.constData()),
                                  static_cast<unsigned long long>(read));
    if (file.error() != QFileDevice::NoError)
        throw EZQError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                           .arg(AFilePath, file.errorString()));
    // 64 bytes, the BLAKE2b-512 digest that "ED" signatures sign.
    QByteArray hash(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(hash.data()), size_t(hash.size()));
    return hash;
}

bool verifies(const QByteArray& ASignature, const QByteArray& AMessage, const QByteArray& AKey)
{
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(ASignature.constData()),
                                       reinterpret_cast<const unsigned char*>(AMessage.constData()),
                                       static_cast<unsigned long long>(AMessage.size()),
                                       reinterpret_cast<const unsigned char*>(AKey.constData())) == 0;
}

QByteArray signed64(const QByteArray& AMessage, const QByteArray& ASecret)
{
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(AMessage.constData()),
                         static_cast<unsigned long long>(AMessage.size()),
                         reinterpret_cast<const unsigned char*>(ASecret.constData()));
    return signature;
}

} // namespace

std::optional<TPublicKey> ReadPublicKey(const QByteArray& AText)
{
    const std::optional<QByteArray> key =
        decoded(base64Line(AText, 1), 2 + KeyIdBytes + crypto_sign_PUBLICKEYBYTES);
    if (!key || !key->startsWith("Ed"))
        return std::nullopt;
    return TPublicKey{key->mid(2, KeyIdBytes), key->mid(2 + KeyIdBytes)};
}

TSecretKey ReadSecretKey(const QByteArray& AText)
{
    // "Ed", the key derivation ("\0\0": none), "B2", salt 32, opslimit 8, memlimit 8, key id 8, secret 64,
    // checksum 32.
    const std::optional<QByteArray> key = decoded(base64Line(AText, 1), 6 + 32 + 16 + KeyIdBytes + 64 + 32);
    if (!key || !key->startsWith("Ed"))
        throw EZQError(QStringLiteral("Das ist kein geheimer Schlüssel von minisign."));
    // Bytes 2 and 3 name the key derivation; anything else means the secret bytes are encrypted
    // and could not be used as read.
    if (key->mid(2, 2) != QByteArray(2, '\0'))
        throw EZQError(QStringLiteral("Der geheime Schlüssel ist mit einem Passwort verschlüsselt; zqtool "
                                      "braucht einen ohne (minisign -G -W)."));
    // The key id sits at offset 54 = 6 + 32 salt + 8 opslimit + 8 memlimit, and the 64-byte secret
    // follows it; the 158-byte size checked above keeps both slices whole.
    return TSecretKey{key->mid(54, KeyIdBytes), key->mid(54 + KeyIdBytes, crypto_sign_SECRETKEYBYTES)};
}

TPublicKey PublicKeyOf(const TSecretKey& AKey)
{
    // libsodium's secret key is the seed followed by the public key.
    return TPublicKey{AKey.keyId, AKey.secret.mid(crypto_sign_SEEDBYTES)};
}

std::optional<TSignature> ReadSignature(const QByteArray& AText)
{
    // Split on line feeds alone; the trailing carriage return on the comment line is removed below
    // and the base64 lines are trimmed, so Windows line endings still parse.
    const QList<QByteArray> lines = AText.split('\n');
    if (lines.size() < 4 || !lines[0].startsWith("untrusted comment: ") ||
        !lines[2].startsWith("trusted comment: "))
        return std::nullopt;
    // Must decode to 74 bytes: the two algorithm letters, the 8-byte key id and the 64-byte
    // signature.
    const std::optional<QByteArray> signature =
        decoded(lines[1].trimmed(), 2 + KeyIdBytes + crypto_sign_BYTES);
    const std::optional<QByteArray> global = decoded(lines[3].trimmed(), crypto_sign_BYTES);
    QByteArray comment = lines[2].mid(int(qstrlen("trusted comment: ")));
    if (comment.endsWith('\r'))
        comment.chop(1);
    // Both algorithms are accepted here; Verify alone lets only "ED" pass, so that it can give the
    // reason.
    if (!signature || !global || comment.size() > MaxCommentBytes ||
        (!signature->startsWith("ED") && !signature->startsWith("Ed")))
        return std::nullopt;
    return TSignature{signature->left(2), signature->mid(2, KeyIdBytes), signature->mid(2 + KeyIdBytes),
                      QString::fromUtf8(comment), *global};
}

QByteArray Sign(const TSecretKey& AKey, const QString& AFilePath, const QString& ATrustedComment)
{
    ensureSodium();
    const QByteArray comment = ATrustedComment.toUtf8();
    if (comment.contains('\n') || comment.size() > MaxCommentBytes)
        throw EZQError(QStringLiteral("Der Kommentar einer Signatur ist eine Zeile von höchstens %1 Bytes.")
                           .arg(MaxCommentBytes));
    const QByteArray signature = signed64(fileHash(AFilePath), AKey.secret);
    // The global signature covers the file's signature followed by the comment's UTF-8 bytes, the
    // same concatenation Verify checks.
    const QByteArray global = signed64(signature + comment, AKey.secret);
    return "untrusted comment: signature from minisign secret key\n" +
           (QByteArray("ED") + AKey.keyId + signature).toBase64() + "\ntrusted comment: " + comment + '\n' +
           global.toBase64() + '\n';
}

QString Verify(const TPublicKey& AKey, const QString& AFilePath, const QByteArray& ASignatureText,
               QString* ATrustedComment)
{
    ensureSodium();
    const std::optional<TSignature> signature = ReadSignature(ASignatureText);
    if (!signature)
        return QStringLiteral("die Signaturdatei ist beschädigt");
    // The cheap checks come first, so a wrong key or an old-form signature is reported without
    // hashing the file.
    if (signature->keyId != AKey.keyId)
        return QStringLiteral("die Signatur stammt von einem anderen Schlüssel");
    // The old form signs the whole file at once, which would hold a program file in memory.
    if (signature->algorithm != "ED")
        return QStringLiteral("die Signatur hat die alte Form (minisign -l); bitte ohne -l signieren");
    if (!verifies(signature->signature, fileHash(AFilePath), AKey.key))
        return QStringLiteral("die Signatur passt nicht zur Datei");
    if (!verifies(signature->globalSignature, signature->signature + signature->trustedComment.toUtf8(),
                  AKey.key))
        return QStringLiteral("der vertrauenswürdige Kommentar der Signatur ist verfälscht");
    if (ATrustedComment)
        *ATrustedComment = signature->trustedComment;
    return {};
}

} // namespace Minisign
