/*
 * Escapes control characters and direction marks in outside text, so that it cannot split a log
 * record or give a terminal a command.
 */
#include "util/InertText.h"

#include <algorithm>

namespace {

bool isControl(char16_t ACharacter)
{
    return ACharacter < 0x20 || (ACharacter >= 0x7F && ACharacter <= 0x9F);
}

// The marks that reorder what a terminal or an editor shows (embeddings, overrides, isolates).
bool turnsDirection(char16_t ACharacter)
{
    return (ACharacter >= 0x202A && ACharacter <= 0x202E) || (ACharacter >= 0x2066 && ACharacter <= 0x2069);
}

} // namespace

QString InertText(QStringView AText)
{
    const auto harmful = [](QChar ACharacter) {
        return isControl(ACharacter.unicode()) || turnsDirection(ACharacter.unicode());
    };
    // Text without any harmful character is returned unchanged, with no escaping.
    if (std::none_of(AText.begin(), AText.end(), harmful))
        return AText.toString();
    QString inert;
    inert.reserve(AText.size() + 16);
    for (const QChar character : AText) {
        if (!harmful(character))
            inert += character;
        else if (character.unicode() <= 0xFF)
            inert += QStringLiteral("\\x%1").arg(character.unicode(), 2, 16, QLatin1Char('0'));
        else
            inert += QStringLiteral("\\u{%1}").arg(character.unicode(), 4, 16, QLatin1Char('0'));
    }
    return inert;
}
