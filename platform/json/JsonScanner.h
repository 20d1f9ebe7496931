#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// Reads JSON texts where the order of an object's members matters: QJsonObject keeps its keys sorted,
// while a container's first entry is the first in the text. Nothing is trusted: a text that is not of the
// expected kind gives none, never a crash, whatever its bytes or depth.
namespace JsonScanner {

// The members of one JSON object in the order of the text, their values decoded.
std::optional<QList<QPair<QString, QJsonValue>>> ObjectMembers(QByteArrayView AText);

// The members of one JSON object whose values are all strings, in the order of the text, each value as
// UTF-8; none when a value is not a string.
std::optional<QList<QPair<QString, QByteArray>>> ObjectStringMembers(QByteArrayView AText);

// The texts of the elements of one JSON array, each as it stands.
std::optional<QList<QByteArrayView>> ArrayElements(QByteArrayView AText);

// The text of the value of the member AKey of one JSON object, as it stands.
std::optional<QByteArrayView> MemberText(QByteArrayView AText, QStringView AKey);

} // namespace JsonScanner
