#pragma once

#include "update/Minisign.h"

#include <QString>

// Writes a copy of the executable ASource to ATarget carrying the file version ADotted ("1.20.10.27"), or
// with ADotted empty a plain copy; executable like the original. The test ends when that fails.
void WriteVersionedCopy(const QString& ASource, const QString& ATarget, const QString& ADotted);

// A text file at APath: a file without a version.
void WriteTextFile(const QString& APath, const QByteArray& AContent = "kein Programm\n");
// The content of the file at APath; "<missing>" when it cannot be read.
QByteArray ReadTextFile(const QString& APath);

// Signs the file at APath as the maker does, with the demo update key, for AProgram and the comment
// ATrustedComment (by default the one for AProgram and the file's own version): writes APath + ".minisig".
void SignAsMaker(const QString& APath, const QString& AProgram, const QString& ATrustedComment = QString());
// The demo update key's secret half.
Minisign::TSecretKey DemoUpdateKey();
