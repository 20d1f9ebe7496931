/*
 * Stores download addresses with forward slashes as they are set.
 */
#include "download/DownFile.h"

void TDownFile::SetURL(const QString& AValue)
{
    FURL = AValue;
    FURL.replace(QLatin1Char('\\'), QLatin1Char('/'));
}
