#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

// The download list "Down.json" of the download area: one entry for every program file in the folder
// downloads/Exedatei, read anew at every request, so that copying a file there publishes it. An entry
// carries the file's version key (from its version note), its address, its modification time as release
// date and its SHA-256.
class TPublishedPrograms
{
public:
    explicit TPublishedPrograms(const QString& ADownloadArea);

    // The list's text, with addresses under AAddress ("http://user:password@host:port").
    QString DownListText(const QString& AAddress);

private:
    // The hash of a file, computed again only when its size or time changed.
    QString Sha256Of(const QString& APath);

    struct THashed
    {
        qint64 size = -1;
        QDateTime modified;
        QString sha256;
    };

    QString FFolder;
    QHash<QString, THashed> FHashes;
};
