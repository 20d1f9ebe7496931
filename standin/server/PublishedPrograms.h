#pragma once

#include <QDateTime>
#include <QFileInfoList>
#include <QHash>
#include <QString>

// The download list "Down.json" of the download area: one entry for every program file in the folder
// downloads/Exedatei, read anew at every request, so that copying a file there publishes it. An entry
// carries the file's version key (from its version note), its address, its modification time as release
// date and its SHA-256. Each program gets its signature "<file>.minisig" beside it, made with the demo
// update key when it is missing or no longer fits the file.
class TPublishedPrograms
{
public:
    explicit TPublishedPrograms(const QString& ADownloadArea);

    // The list's text, with addresses under AAddress ("http://user:password@host:port").
    QString DownListText(const QString& AAddress);
    // Signs the programs whose signature is missing or stale, as the list does; before a program or its
    // signature is served.
    void SignPrograms();

private:
    // The program files of the folder: no signatures, no links.
    QFileInfoList Programs() const;
    // The hash of a file, computed again only when its size or time changed; then its signature is
    // checked and made anew when needed.
    QString Sha256Of(const QString& APath);
    void EnsureSigned(const QString& APath) const;

    struct THashed
    {
        qint64 size = -1;
        QDateTime modified;
        QString sha256;
    };

    QString FFolder;
    QHash<QString, THashed> FHashes;
};
