/*
 * Writes standard output for the zqtool commands and implements encrypt, decrypt and hashPassword.
 * encrypt and decrypt read all of standard input as Latin-1, pass it through the CryptTools
 * routines and write the result back as Latin-1 bytes, so each character maps to one byte both
 * ways. hashPassword checks the password and a two-character salt before running TDESCrypt.
 */
#include "config/CryptTools.h"
#include "config/DESCrypt.h"
#include "tools/zqtool/Commands.h"
#include "tools/zqtool/ToolArgs.h"
#include "util/ZQError.h"

#include <QFile>

namespace ZQToolCommands {

namespace {

// The cipher works on characters of one byte each: its text travels as bytes, one character per byte.
QString readCipherInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw EZQError(QStringLiteral("cannot read standard input"));
    return QString::fromLatin1(input.readAll());
}

} // namespace

void writeBytes(const QByteArray& ABytes)
{
    QFile output;
    // Each call wraps stdout anew; a failure to open it or a write returning -1 raises EZQError.
    if (!output.open(stdout, QIODevice::WriteOnly) || output.write(ABytes) < 0)
        throw EZQError(QStringLiteral("cannot write standard output"));
}

void writeStandardOutput(const QString& AText)
{
    writeBytes(AText.toUtf8());
}

void encrypt(const QStringList& AWords)
{
    // The args object is built and dropped at once, only so that TToolArgs can check the words;
    // the limit of 0 leaves no room for positionals.
    TToolArgs(AWords, {}, 0);
    writeBytes(CryptTools::ZQVerschluesseln(readCipherInput()).toLatin1());
}

void decrypt(const QStringList& AWords)
{
    TToolArgs(AWords, {}, 0);
    writeBytes(CryptTools::ZQEntschluesseln(readCipherInput()).toLatin1());
}

void hashPassword(const QStringList& AWords)
{
    const TToolArgs args(AWords, {QStringLiteral("salt")}, 1);
    const QString password = args.requiredPositional(0, QStringLiteral("password"));
    if (password.isEmpty())
        throw EZQError(QStringLiteral("the password must not be empty"));
    // Without --salt the fixed FixedPasswordSalt is used, so the same password always gives the
    // same hash.
    const QString salt = args.has(QStringLiteral("salt")) ? args.option(QStringLiteral("salt"))
                                                          : QLatin1String(FixedPasswordSalt);
    static const QString saltAlphabet =
        QStringLiteral("./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The salt must be exactly two characters from the 64-character alphabet above; e.g. "ab"
    // passes, "a!" fails.
    if (salt.size() != 2 || !saltAlphabet.contains(salt[0]) || !saltAlphabet.contains(salt[1]))
        throw EZQError(QStringLiteral("the salt must be two characters of [./0-9A-Za-z]"));

    TDESCrypt hasher;
    hasher.SetInput(password);
    hasher.SetSalt(salt);
    hasher.Execute();
    writeStandardOutput(hasher.Output() + QLatin1Char('\n'));
}

} // namespace ZQToolCommands
