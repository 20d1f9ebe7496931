#pragma once

#include <QString>

// The encrypted one-line settings files of the program ("PLXConfig.conf", "proxy.config").
namespace SettingsFile {

bool exists(const QString& APath);

// The whole content as text: a byte-order mark selects the encoding, otherwise every byte is one character.
// Throws EZQError when the file cannot be read.
QString read(const QString& APath);
// The same for content already read.
QString decode(const QByteArray& AContent);

// Replaces the file with AText in UTF-8 without byte-order mark, through a temporary file in the same
// folder that is renamed over it; the file is readable and writable by its owner alone (0600). Throws
// EZQError naming AWhat ("Die Konfigurationsdatei") on failure.
void write(const QString& APath, const QString& AText, const QString& AWhat);

} // namespace SettingsFile
