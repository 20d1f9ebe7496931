/*
 * Reads and writes the program's settings files as text. read loads the bytes and passes them to
 * decode, which chooses an encoding from a leading byte-order mark. write encodes the text as
 * UTF-8 and hands it to ReplaceFileContent, and it turns any failure text into an EZQError.
 */
#include "config/SettingsFile.h"

#include "util/CheckedFile.h"
#include "util/ZQError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

struct ByteOrderMark
{
    QByteArrayView bytes;
    QStringConverter::Encoding encoding;
};

// Each entry pairs a mark with the encoding it selects. The first mark the content starts with
// wins.
const ByteOrderMark ByteOrderMarks[] = {{"\xEF\xBB\xBF", QStringConverter::Utf8},
                                        {"\xFF\xFE", QStringConverter::Utf16LE},
                                        {"\xFE\xFF", QStringConverter::Utf16BE}};

} // namespace

namespace SettingsFile {

QString decode(const QByteArray& AContent)
{
    for (const ByteOrderMark& mark : ByteOrderMarks) {
        if (AContent.startsWith(mark.bytes)) {
            QStringDecoder decoder(mark.encoding);
            // The mark's bytes are skipped, so the decoded text does not begin with a U+FEFF
            // character.
            return decoder.decode(QByteArrayView(AContent).sliced(mark.bytes.size()));
        }
    }
    // Without a mark, each byte becomes one character, so any byte sequence decodes without error.
    return QString::fromLatin1(AContent);
}

bool exists(const QString& APath)
{
    return QFileInfo(APath).isFile();
}

QString read(const QString& APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        throw EZQError(
            QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(APath, file.errorString()));
    const QByteArray content = file.readAll();
    // readAll can fail after a successful open. This check keeps a partial read from being decoded
    // as if it were the whole file.
    if (file.error() != QFileDevice::NoError)
        throw EZQError(
            QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(APath, file.errorString()));
    return decode(content);
}

void write(const QString& APath, const QString& AText, const QString& AWhat)
{
    // The files hold passwords: the owner's alone, before a byte is written, whatever mode an older copy had.
    const QString failure = ReplaceFileContent(APath, AText.toUtf8(), 0600, true);
    // ReplaceFileContent reports failure as text and returns empty text on success.
    if (!failure.isEmpty())
        throw EZQError(
            QStringLiteral("%1 \"%2\" kann nicht gespeichert werden: %3").arg(AWhat, APath, failure));
}

} // namespace SettingsFile
