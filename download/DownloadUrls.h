#pragma once

#include <QString>

// The addresses of files and versions on the download server, as the download center and the update
// administration form them: written with backslashes (the download entry turns them into slashes).
namespace DownloadUrls {

// "http:\\user:password@host:port\downloads\".
QString BaseURL();
// The base URL, ACategory, "\" and AFilename.
QString FileURL(const QString& ACategory, const QString& AFilename);
// The name of a version's file: every occurrence of AFilename's extension (from its last dot on,
// case-sensitive) replaced by a single dot, then AVersion ("Setup.exe", "1.20.10.27" gives
// "Setup.1.20.10.27"; "Readme", "2.0" gives "Readme2.0").
QString VersionFileName(const QString& AFilename, const QString& AVersion);
// The base URL, ACategory, "\Versionen\" and the version's file name.
QString VersionURL(const QString& ACategory, const QString& AFilename, const QString& AVersion);
// The last element of an address: the text after its last backslash or colon.
QString LastElement(const QString& AURL);

} // namespace DownloadUrls
