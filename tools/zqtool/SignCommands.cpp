/*
 * Implements zqtool's sign and verify commands on top of Minisign and ProgramSignature. Both take
 * one file and the --key and --program options. Unless --program gives the program name, it is
 * taken from the file name, and the trusted comment binds that name to the file's version key.
 * sign writes the signature beside the file. verify checks it and throws EFailed for an invalid
 * one, while unreadable input or a bad key raises EZQError.
 */
#include "tools/zqtool/Commands.h"
#include "tools/zqtool/ToolArgs.h"
#include "update/Minisign.h"
#include "update/ProgramSignature.h"
#include "util/MyTools.h"
#include "util/ZQError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Opens the file only to prove it can be read; a folder, a missing file or one that cannot be
// opened throws, and the file closes again on return.
void requireReadable(const QString& APath)
{
    QFile file(APath);
    if (!QFileInfo(APath).isFile() || !file.open(QIODevice::ReadOnly))
        throw EZQError(QStringLiteral("cannot read \"%1\"").arg(APath));
}

// A key file: a few lines.
QByteArray keyText(const QString& APath)
{
    requireReadable(APath);
    QFile file(APath);
    file.open(QIODevice::ReadOnly);
    // At most 64 KiB is read, so a large file passed by mistake as the key is not pulled whole
    // into memory.
    return file.read(64 * 1024);
}

// The program a file is: "--program", else its name up to the first dot ("ZQConnect.1_00001": ZQConnect).
QString programOf(const TToolArgs& AArgs, const QString& AFile)
{
    return AArgs.has(QStringLiteral("program")) ? AArgs.option(QStringLiteral("program"))
                                                : QFileInfo(AFile).fileName().section(QLatin1Char('.'), 0, 0);
}

} // namespace

namespace ZQToolCommands {

void sign(const QStringList& AWords)
{
    const TToolArgs args(AWords, {QStringLiteral("key"), QStringLiteral("program")}, 1);
    // The key is read before the file is checked, so a bad --key is reported first.
    const Minisign::TSecretKey key =
        Minisign::ReadSecretKey(keyText(args.requiredOption(QStringLiteral("key"))));
    const QString file = args.requiredPositional(0, QStringLiteral("file"));
    requireReadable(file);
    const QString comment =
        ProgramSignature::TrustedComment(programOf(args, file), TMyToolsEXE::getVersionNR(file, false));
    // QSaveFile leaves an existing signature untouched until commit, so a failed write never
    // leaves half a signature file behind.
    QSaveFile signature(ProgramSignature::SignaturePath(file));
    if (!signature.open(QIODevice::WriteOnly) || signature.write(Minisign::Sign(key, file, comment)) < 0 ||
        !signature.commit())
        throw EZQError(QStringLiteral("cannot write \"%1\"").arg(signature.fileName()));
    writeStandardOutput(signature.fileName() + QStringLiteral(": ") + comment + QLatin1Char('\n'));
}

void verify(const QStringList& AWords)
{
    const TToolArgs args(AWords, {QStringLiteral("key"), QStringLiteral("program")}, 1);
    const QString file = args.requiredPositional(0, QStringLiteral("file"));
    requireReadable(file);
    // The build's key is the default; a --key that is given but holds no public key throws instead
    // of falling back to it.
    std::optional<Minisign::TPublicKey> key = ProgramSignature::BuildKey();
    if (args.has(QStringLiteral("key"))) {
        key = Minisign::ReadPublicKey(keyText(args.option(QStringLiteral("key"))));
        if (!key)
            throw EZQError(QStringLiteral("\"%1\" holds no minisign public key")
                               .arg(args.option(QStringLiteral("key"))));
    }
    const QString program = programOf(args, file);
    const QString reason = ProgramSignature::Check(file, program, key);
    if (!reason.isEmpty())
        throw EFailed(QStringLiteral("Signatur ungültig: ") + reason);
    // Printed from the program name and the file's version, which Check has just found equal to
    // the signature's comment apart from letter case.
    writeStandardOutput(QStringLiteral("Signatur gültig: ") +
                        ProgramSignature::TrustedComment(program, TMyToolsEXE::getVersionNR(file, false)) +
                        QLatin1Char('\n'));
}

} // namespace ZQToolCommands
