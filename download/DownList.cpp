/*
 * Reads and writes the download list as JSON. FromJsonText takes the top-level members through
 * JsonScanner and reads dates with dateOf. For downFileList it rescans the raw text with membersOf
 * to keep member order, takes the items that follow listHelper, and turns each one into a file
 * through fileOf. ToJsonText builds the same layout by hand, so the keys come out in the list's
 * order and spelling.
 */
#include "download/DownList.h"

#include "platform/json/JsonRecord.h"
#include "platform/json/JsonScanner.h"
#include "util/ZQError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using TMembers = QList<QPair<QString, QJsonValue>>;

EZQError wrongType(const QString& AKey)
{
    return EZQError(QStringLiteral("Der Wert von \"%1\" hat nicht den erwarteten Typ.").arg(AKey));
}

bool is(const QString& AKey, const char* AName)
{
    // Comparison ignores case, so "FileName" and "filename" both match.
    return AKey.compare(QLatin1String(AName), Qt::CaseInsensitive) == 0;
}

QString textOf(const QPair<QString, QJsonValue>& AMember)
{
    if (!AMember.second.isString())
        throw wrongType(AMember.first);
    return AMember.second.toString();
}

// The fields as written, without a conversion of the time zone in either direction.
QDateTime dateOf(const QPair<QString, QJsonValue>& AMember)
{
    QString text = textOf(AMember);
    // The writer's form of "no date".
    if (text.isEmpty())
        return QDateTime();
    // A trailing Z is dropped so the fixed format can parse the rest.
    if (text.endsWith(QLatin1Char('Z')))
        text.chop(1);
    QDateTime date = QDateTime::fromString(text, QLatin1String(JsonDateFormat));
    // The ISO parse is the fallback for dates in other ISO 8601 forms.
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        throw wrongType(AMember.first);
    // Rebuilt from the date and time so that any zone the parse found is dropped, not converted:
    // 10:00+02:00 becomes 10:00 UTC.
    return QDateTime(date.date(), date.time(), Qt::UTC);
}

TZQDirectDownloadFile fileOf(const QJsonValue& AItem)
{
    // An entry that is not an object is reported under "items", not under a key of its own.
    if (!AItem.isObject())
        throw wrongType(QStringLiteral("items"));
    TZQDirectDownloadFile file;
    const QJsonObject object = AItem.toObject();
    // Keys not listed are ignored, and fields with no key keep their empty defaults. The writer's
    // "uRL" is matched by the case-insensitive test.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QPair<QString, QJsonValue> member{it.key(), it.value()};
        if (is(it.key(), "filename"))
            file.Filename = textOf(member);
        else if (is(it.key(), "version"))
            file.Version = textOf(member);
        else if (is(it.key(), "releaseDate"))
            file.ReleaseDate = dateOf(member);
        else if (is(it.key(), "url"))
            file.URL = textOf(member);
        else if (is(it.key(), "sha256"))
            file.Sha256 = textOf(member);
    }
    return file;
}

// The members of the object under AKey of the text AText, in the order of the text.
TMembers membersOf(QByteArrayView AText, const QString& AKey)
{
    // A missing member and a member that is not an object both raise the wrong-type error for
    // AKey.
    const std::optional<QByteArrayView> text = JsonScanner::MemberText(AText, AKey);
    const std::optional<TMembers> members = text ? JsonScanner::ObjectMembers(*text) : std::nullopt;
    if (!members)
        throw wrongType(AKey);
    return *members;
}

QString quoted(const QString& AText)
{
    // Serialises a one-element array and cuts off the brackets, which leaves the string with its
    // JSON quotes and escapes.
    const QByteArray array = QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

std::unique_ptr<TZQDirectDownloadFileList> TZQDirectDownloadFileList::FromJsonText(const QString& AText)
{
    // The null test runs on the trimmed text, so " null " also gives no list.
    const QByteArray utf8 = AText.trimmed().toUtf8();
    if (utf8.isEmpty() || utf8 == "null")
        return nullptr;
    const std::optional<TMembers> members = JsonScanner::ObjectMembers(utf8);
    // Text that is not an object throws, unlike an empty text or null, which return no list.
    if (!members)
        throw EZQError(QStringLiteral("Der Eingabewert ist kein gültiges Objekt"));
    auto list = std::make_unique<TZQDirectDownloadFileList>();
    for (const auto& member : *members) {
        if (is(member.first, "lastChanged")) {
            list->LastChanged = dateOf(member);
        } else if (is(member.first, "downFileList")) {
            // The parsed value is checked first. The members are then scanned again from the raw
            // text, because a QJsonObject does not keep the members in their written order.
            if (!member.second.isObject())
                throw wrongType(member.first);
            // The entries count only where "items" directly follows "listHelper".
            const TMembers wrapper = membersOf(utf8, member.first);
            // The bound i + 1 < size keeps each pair inside the list. With fewer than two members
            // nothing is read and the list stays empty.
            for (qsizetype i = 0; i + 1 < wrapper.size(); ++i) {
                if (!is(wrapper[i].first, "listHelper") || !is(wrapper[i + 1].first, "items"))
                    continue;
                if (!wrapper[i + 1].second.isArray())
                    throw wrongType(wrapper[i + 1].first);
                for (const QJsonValue& item : wrapper[i + 1].second.toArray())
                    list->DownFileList << (item.isNull() ? std::nullopt : std::optional(fileOf(item)));
                // Only the first listHelper/items pair is used.
                break;
            }
        }
    }
    // Members other than lastChanged and downFileList are ignored.
    return list;
}

QString TZQDirectDownloadFileList::ToJsonText() const
{
    QStringList items;
    for (const std::optional<TZQDirectDownloadFile>& file : DownFileList) {
        // An empty slot is written back as null, which keeps the positions.
        if (!file) {
            items << QStringLiteral("null");
            continue;
        }
        // The keys are in the format's own spelling, including "uRL", and the reader matches them
        // without case.
        QString item = QStringLiteral("{\"filename\":%1,\"version\":%2,\"releaseDate\":%3,\"uRL\":%4")
                           .arg(quoted(file->Filename), quoted(file->Version),
                                quoted(JsonDateText(file->ReleaseDate)), quoted(file->URL));
        // The sha256 key is written only when a checksum is known, so entries without one carry no
        // such key.
        if (!file->Sha256.isEmpty())
            item += QStringLiteral(",\"sha256\":") + quoted(file->Sha256);
        items << item + QLatin1Char('}');
    }
    // listHelper holds the entry count with null slots included: a list of three slots, one of
    // them empty, gives 3.
    return QStringLiteral("{\"lastChanged\":%1,\"downFileList\":{\"ownsObjects\":true,\"listHelper\":[%2],"
                          "\"items\":[%3]}}")
        .arg(quoted(JsonDateText(LastChanged)))
        .arg(DownFileList.size())
        .arg(items.join(QLatin1Char(',')));
}
