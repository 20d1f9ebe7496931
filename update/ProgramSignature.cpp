/*
 * Ties program files to the minisign signature beside them by naming that file and building the
 * trusted comment. Check reads the signature and lets Minisign verify it. It then requires the
 * comment to match the program and the file's own version key.
 */
#include "update/ProgramSignature.h"

#include "update/UpdateKey.h"
#include "util/MyTools.h"
#include "util/ZQError.h"

#include <QFile>

namespace ProgramSignature {

namespace {

// A signature file is a few hundred bytes; more is no signature file.
constexpr qint64 MaxSignatureBytes = 4096;

} // namespace

QString SignaturePath(const QString& AFilePath)
{
    return AFilePath + QStringLiteral(".minisig");
}

QString TrustedComment(const QString& AProgram, const QString& AVersionKey)
{
    return QStringLiteral("program:%1 version:%2").arg(AProgram, AVersionKey);
}

std::optional<Minisign::TPublicKey> BuildKey()
{
    return Minisign::ReadPublicKey(QByteArray(ZQUpdateKey::PublicKey));
}

QString Check(const QString& AFilePath, const QString& AProgram,
              const std::optional<Minisign::TPublicKey>& AKey)
{
    if (!AKey)
        return QStringLiteral("dieses Programm wurde ohne Schlüssel für Updates gebaut");
    QFile signature(SignaturePath(AFilePath));
    if (!signature.open(QIODevice::ReadOnly))
        return QStringLiteral("die Signatur fehlt");
    // Checked before readAll, so an oversized file is never read into memory.
    if (signature.size() > MaxSignatureBytes)
        return QStringLiteral("die Signaturdatei ist beschädigt");
    QString comment;
    QString reason;
    try {
        reason = Minisign::Verify(*AKey, AFilePath, signature.readAll(), &comment);
    } catch (const EZQError& error) {
        // Minisign raises EZQError when the file cannot be hashed or libsodium cannot start; that
        // message becomes the reason.
        return error.Message();
    }
    if (!reason.isEmpty())
        return reason;
    // Program names as file names go, letter case aside; the version exactly.
    const QString version = TMyToolsEXE::getVersionNR(AFilePath, false);
    // The case-insensitive compare accepts "program:zqconnect version:1_00001" for ZQConnect,
    // while endsWith still demands the version in its exact letter case.
    if (comment.compare(TrustedComment(AProgram, version), Qt::CaseInsensitive) != 0 ||
        !comment.endsWith(QStringLiteral(" version:") + version))
        return QStringLiteral("die Signatur gilt für \"%1\", die Datei ist %2")
            .arg(comment, TrustedComment(AProgram, version));
    return {};
}

} // namespace ProgramSignature
