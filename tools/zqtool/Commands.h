#pragma once

#include "util/ZQError.h"

#include <QStringList>

// The zqtool commands. Each takes the words after its name, writes its result to standard output and
// throws EZQError for bad arguments and files it cannot use.
namespace ZQToolCommands {

void encrypt(const QStringList& AWords);
void decrypt(const QStringList& AWords);
void hashPassword(const QStringList& AWords);
void config(const QStringList& AWords);
void proxy(const QStringList& AWords);
void versionKey(const QStringList& AWords);
void setVersion(const QStringList& AWords);
void call(const QStringList& AWords);
void download(const QStringList& AWords);
void downlist(const QStringList& AWords);
void updaterArgs(const QStringList& AWords);
void sign(const QStringList& AWords);
void verify(const QStringList& AWords);

// What a command asked for failed (the server refused a change, a download failed); the message says
// what, on standard output, and the tool ends with status 1.
class EFailed : public EZQError
{
public:
    using EZQError::EZQError;
};

// Bytes written to standard output as they are.
void writeBytes(const QByteArray& ABytes);
// Text written to standard output as UTF-8.
void writeStandardOutput(const QString& AText);

} // namespace ZQToolCommands
