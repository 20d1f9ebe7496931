#pragma once

#include <QString>
#include <QtGlobal>

// One download handed to the download window: where the file comes from and the names it is stored under.
class TDownFile
{
public:
    // The name the file is stored under when it is not downloaded as an update version; the temporary name
    // during the transfer is always formed from it.
    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& AValue) { FFilename = AValue; }
    // The size the server announces; the download window fills it in before the transfer.
    qint64 Filesize() const { return FFilesize; }
    void SetFilesize(qint64 AValue) { FFilesize = AValue; }
    // The full address, credentials included. Addresses may be written with backslashes: every one is
    // stored as a slash.
    const QString& URL() const { return FURL; }
    void SetURL(const QString& AValue);
    // The name the file is stored under as an update version; it also names the file in the log.
    const QString& Updatename() const { return FUpdatename; }
    void SetUpdatename(const QString& AValue) { FUpdatename = AValue; }

private:
    QString FFilename;
    qint64 FFilesize = 0;
    QString FURL;
    QString FUpdatename;
};
