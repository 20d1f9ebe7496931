#include "platform/json/JsonScanner.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

bool isBlank(char AChar)
{
    return AChar == ' ' || AChar == '\t' || AChar == '\n' || AChar == '\r';
}

qsizetype skipBlanks(QByteArrayView AText, qsizetype APos)
{
    while (APos < AText.size() && isBlank(AText[APos]))
        ++APos;
    return APos;
}

// The end (after the closing quote) of the string that begins at APos; -1 when there is none.
qsizetype stringEnd(QByteArrayView AText, qsizetype APos)
{
    for (qsizetype i = APos + 1; i < AText.size(); ++i) {
        if (AText[i] == '\\')
            ++i;
        else if (AText[i] == '"')
            return i + 1;
    }
    return -1;
}

// The end of the value that begins at APos: a string, a bracketed value (strings inside skipped, nesting
// counted without recursion) or a literal up to the next delimiter; -1 when it is cut short.
qsizetype valueEnd(QByteArrayView AText, qsizetype APos)
{
    if (APos >= AText.size())
        return -1;
    if (AText[APos] == '"')
        return stringEnd(AText, APos);
    if (AText[APos] == '{' || AText[APos] == '[') {
        qsizetype depth = 0;
        for (qsizetype i = APos; i < AText.size(); ++i) {
            const char c = AText[i];
            if (c == '"') {
                i = stringEnd(AText, i);
                if (i < 0)
                    return -1;
                --i;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return -1;
    }
    qsizetype i = APos;
    while (i < AText.size() && !isBlank(AText[i]) && AText[i] != ',' && AText[i] != '}' && AText[i] != ']')
        ++i;
    return i > APos ? i : -1;
}

// A single JSON value decoded, through Qt's parser, which checks it fully.
std::optional<QJsonValue> decoded(QByteArrayView AValue)
{
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + AValue.toByteArray() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

// Calls AEach with the text of every element (arrays) or key and value (objects) between the brackets
// AOpen and AClose that enclose the whole text; false when the text is not of that shape.
template <class TEach>
bool scan(QByteArrayView AText, char AOpen, char AClose, TEach AEach)
{
    qsizetype pos = skipBlanks(AText, 0);
    if (pos >= AText.size() || AText[pos] != AOpen)
        return false;
    pos = skipBlanks(AText, pos + 1);
    if (pos < AText.size() && AText[pos] == AClose)
        return skipBlanks(AText, pos + 1) == AText.size();
    while (true) {
        if (pos >= AText.size())
            return false;
        QByteArrayView key;
        if (AOpen == '{') {
            const qsizetype keyEnd = AText[pos] == '"' ? stringEnd(AText, pos) : -1;
            if (keyEnd < 0)
                return false;
            key = AText.sliced(pos, keyEnd - pos);
            pos = skipBlanks(AText, keyEnd);
            if (pos >= AText.size() || AText[pos] != ':')
                return false;
            pos = skipBlanks(AText, pos + 1);
        }
        const qsizetype end = valueEnd(AText, pos);
        if (end < 0 || !AEach(key, AText.sliced(pos, end - pos)))
            return false;
        pos = skipBlanks(AText, end);
        if (pos >= AText.size())
            return false;
        if (AText[pos] == AClose)
            return skipBlanks(AText, pos + 1) == AText.size();
        if (AText[pos] != ',')
            return false;
        pos = skipBlanks(AText, pos + 1);
    }
}

} // namespace

namespace JsonScanner {

std::optional<QList<QPair<QString, QJsonValue>>> ObjectMembers(QByteArrayView AText)
{
    QList<QPair<QString, QJsonValue>> members;
    const bool ok = scan(AText, '{', '}', [&](QByteArrayView AKey, QByteArrayView AValue) {
        const std::optional<QJsonValue> key = decoded(AKey);
        const std::optional<QJsonValue> value = decoded(AValue);
        if (!key || !value)
            return false;
        members.append({key->toString(), *value});
        return true;
    });
    return ok ? std::optional(members) : std::nullopt;
}

std::optional<QList<QByteArrayView>> ArrayElements(QByteArrayView AText)
{
    QList<QByteArrayView> elements;
    const bool ok = scan(AText, '[', ']', [&](QByteArrayView, QByteArrayView AValue) {
        elements.append(AValue);
        return true;
    });
    return ok ? std::optional(elements) : std::nullopt;
}

std::optional<QByteArrayView> MemberText(QByteArrayView AText, QStringView AKey)
{
    std::optional<QByteArrayView> found;
    const bool ok = scan(AText, '{', '}', [&](QByteArrayView AMemberKey, QByteArrayView AValue) {
        const std::optional<QJsonValue> key = decoded(AMemberKey);
        if (!key)
            return false;
        if (!found && key->toString() == AKey)
            found = AValue;
        return true;
    });
    return ok ? found : std::nullopt;
}

} // namespace JsonScanner
