// libFuzzer target: any bytes as a signature file, a public key and a secret key. A signature that reads
// is checked against a small file with the build's update key, which must refuse it unless it is the
// file's genuine signature.
#include "update/Minisign.h"
#include "update/ProgramSignature.h"
#include "util/ZQError.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("signed.bin"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write("ZQConnect") != 9)
            __builtin_trap();
        return path;
    }();
    const QByteArray text(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    Minisign::ReadPublicKey(text);
    try {
        Minisign::ReadSecretKey(text);
    } catch (const EZQError&) {
        // refused with a reason, as it should be
    }
    if (Minisign::ReadSignature(text)) {
        const std::optional<Minisign::TPublicKey> key = ProgramSignature::BuildKey();
        if (key && Minisign::Verify(*key, file, text).isEmpty())
            __builtin_trap(); // nobody but the key's owner can sign a file
    }
    return 0;
}
