#include "platform/json/JsonScanner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstring>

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

// The end (after the closing quote) of the string that begins at APos; -1 when there is none. A quote ends
// the string unless an odd number of backslashes stands before it; the search runs at memchr's pace, as
// answers carry strings of megabytes.
qsizetype stringEnd(QByteArrayView AText, qsizetype APos)
{
    for (qsizetype from = APos + 1; from < AText.size();) {
        const auto* quote =
            static_cast<const char*>(std::memchr(AText.data() + from, '"', std::size_t(AText.size() - from)));
        if (!quote)
            return -1;
        const qsizetype at = quote - AText.data();
        qsizetype backslashes = 0;
        while (at - 1 - backslashes > APos && AText[at - 1 - backslashes] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return at + 1;
        from = at + 1;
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

std::optional<QList<QPair<QString, QByteArray>>> ObjectStringMembers(QByteArrayView AText)
{
    QList<QPair<QString, QByteArray>> members;
    const bool ok = scan(AText, '{', '}', [&](QByteArrayView AKey, QByteArrayView AValue) {
        const std::optional<QJsonValue> key = decoded(AKey);
        if (!key || AValue.size() < 2 || AValue.front() != '"')
            return false;
        // A string without escapes and control characters is its own text; anything else goes through
        // the full parser.
        const QByteArrayView inner = AValue.sliced(1, AValue.size() - 2);
        if (std::none_of(inner.begin(), inner.end(), [](char c) { return c == '\\' || uchar(c) < 0x20; }) &&
            inner.isValidUtf8()) {
            members.append({key->toString(), inner.toByteArray()});
            return true;
        }
        const std::optional<QJsonValue> value = decoded(AValue);
        if (!value || !value->isString())
            return false;
        members.append({key->toString(), value->toString().toUtf8()});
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
