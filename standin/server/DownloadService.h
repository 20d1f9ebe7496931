#pragma once

#include "standin/server/HttpMessage.h"
#include "standin/server/PublishedPrograms.h"

#include <QDir>
#include <QMutex>

// The answers of the download area, behind basic authentication: the files below one folder, found without
// regard to case, for GET and HEAD, streamed from the disk; and the download list "/downloads/Down.json" of
// the published programs. Handle may run on many threads at once.
class TDownloadService
{
public:
    TDownloadService(const QString& AFolder, const QString& AUser, const QString& APassword);

    // Where the area is reached ("http://127.0.0.1:8080"), for the addresses in the download list; set once
    // the port listens.
    void SetAddress(const QString& AAddress) { FAddress = AAddress; }

    THttpResponse Handle(const THttpRequest& ARequest);
    // Whether a request carries the area's credentials.
    bool Admits(const THttpRequest& ARequest) const;

    // The file that APath names below the folder, matching each segment without regard to case; empty when
    // there is none or the path leaves the folder (by "..", or by a link that points outside).
    static QString Resolve(const QDir& ARoot, const QString& APath);

private:
    QDir FRoot;
    QString FUser;
    QString FPassword;
    QString FAddress;
    QByteArray FCredentials; // "Basic " + base64 of user:password
    QMutex FProgramsLock;    // the list's hashes and the signatures it writes
    TPublishedPrograms FPrograms;
};
