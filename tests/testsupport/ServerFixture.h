#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class TRestConnection;
struct TDelta;

// A real zqserver on free loopback ports with a fresh demo data folder, for as long as the fixture lives.
class TServerFixture
{
public:
    // AServerArguments go to the serving zqserver besides the folder, ports and idle time; ADemoArguments
    // to the one that makes the demo folder. AOpenFileLimit, when given, is the serving one's limit of open
    // files (soft and hard).
    explicit TServerFixture(int ASessionIdleSeconds = 1800, int AScale = 0,
                            const QStringList& AServerArguments = {}, const QStringList& ADemoArguments = {},
                            int AOpenFileLimit = 0);
    ~TServerFixture();

    // Empty when the server came up; else what went wrong.
    const QString& Error() const { return FError; }
    int RestPort() const { return FRestPort; }
    // "http://user:password@127.0.0.1:port" of the download area, with the build's credentials; https when
    // the server was started with --download-tls.
    QString DownloadAddress() const;
    // The folder the download area serves.
    QString DownloadArea() const { return FDir.filePath(QStringLiteral("data/www")); }
    QProcess& Process() { return FServer; }
    QString DataFolder() const { return FDir.filePath(QStringLiteral("data")); }
    QString CaFile() const { return FDir.filePath(QStringLiteral("data/ca.pem")); }

    // Runs one SQL statement on the database file with the sqlite3 program; its output, trimmed.
    QByteArray Sql(const QString& AStatement) const;
    // A change of the row AId as a client sends it: with the originals of the columns it changes, read from
    // the database as they stand now.
    TDelta ChangeOf(const QString& ATable, qint64 AId, const QMap<QString, QVariant>& AValues) const;
    // A deletion of the row AId with the originals of every column, as a client sends it.
    TDelta DeletionOf(const QString& ATable, qint64 AId) const;

    // Points a connection at this server and trusts its certificate authority.
    void Aim(TRestConnection& AConnection) const;
    // A connection aimed at this server with a demo user's credentials.
    std::unique_ptr<TRestConnection> ConnectionFor(const QString& AEmail) const;

    // The demo users' password.
    static constexpr char DemoPassword[] = "zqdemo";

private:
    QTemporaryDir FDir;
    QProcess FServer;
    QString FError;
    int FRestPort = 0;
    int FDownloadPort = 0;
    bool FDownloadTls = false;
};
