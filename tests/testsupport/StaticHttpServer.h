#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Python's HTTP server serving a folder on a free loopback port, for as long as the object lives: a
// download server that publishes whatever a test writes, true or not. It ignores credentials.
class TStaticHttpServer
{
public:
    TStaticHttpServer();
    ~TStaticHttpServer();

    // Empty when the server came up; else what went wrong.
    const QString& Error() const { return FError; }
    // The folder served as "/".
    QString Folder() const { return FDir.path(); }
    // "http://user:password@127.0.0.1:port", as the download server's address is written.
    QString Address() const;
    // Writes a file below the folder, creating its folders.
    void Publish(const QString& APath, const QByteArray& AContent) const;

private:
    QTemporaryDir FDir;
    QProcess FServer;
    QString FError;
    int FPort = 0;
};
