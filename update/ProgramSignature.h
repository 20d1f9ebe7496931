#pragma once

#include "update/Minisign.h"

#include <QString>

// The signatures of the program files that the self-update runs: `ZQConnect` and `ZQUpdater`, each with
// its signature beside it as "<file>.minisig", whose trusted comment names the program and its version
// key ("program:ZQConnect version:1_00001"), so that a validly signed older or other program cannot be
// passed off as a newer one.
namespace ProgramSignature {

// The name of a file's signature beside it.
QString SignaturePath(const QString& AFilePath);
// The trusted comment for a program's file of that version key.
QString TrustedComment(const QString& AProgram, const QString& AVersionKey);
// The key this build trusts; nothing when it was built without one.
std::optional<Minisign::TPublicKey> BuildKey();

// Whether the file at AFilePath carries a valid signature by AKey (the build's key when none is given)
// that names AProgram and the file's own version: the empty text when it does, else the reason in German.
QString Check(const QString& AFilePath, const QString& AProgram,
              const std::optional<Minisign::TPublicKey>& AKey = BuildKey());

} // namespace ProgramSignature
