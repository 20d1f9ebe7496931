/*
 * Converts TFileVersion to and from two texts: the version key, which keeps only the last two
 * digits of release and build, and the dotted form, which keeps all four numbers.
 */
#include "util/FileVersion.h"

#include <QStringList>
#include <algorithm>

namespace {
QString lastTwoDigits(quint16 ANumber)
{
    // A leading zero is added first and then two characters are kept: 5 gives "05", 27 gives "27",
    // 123 gives "23".
    return (QStringLiteral("0") + QString::number(ANumber)).right(2);
}
} // namespace

QString FormatVersionKey(const TFileVersion& AVersion)
{
    return QString::number(AVersion.major) + QLatin1Char('_') + QString::number(AVersion.minor) +
           lastTwoDigits(AVersion.release) + lastTwoDigits(AVersion.build);
}

std::optional<TFileVersion> ParseVersionKey(const QString& AKey)
{
    const qsizetype separator = AKey.indexOf(QLatin1Char('_'));
    const QString major = AKey.left(separator);
    const QString rest = AKey.mid(separator + 1);
    // Accepts only ASCII digits that fit in 16 bits. ANumber is set even on failure, but then the
    // result is false.
    const auto number = [](const QString& AText, quint16& ANumber) {
        bool ok = false;
        const uint value = AText.toUInt(&ok);
        const bool digits = !AText.isEmpty() && std::all_of(AText.begin(), AText.end(), [](QChar AChar) {
            return AChar >= QLatin1Char('0') && AChar <= QLatin1Char('9');
        });
        ANumber = quint16(value);
        return ok && digits && value <= 0xFFFF;
    };
    TFileVersion version;
    // For "1_201027": the separator is at 1, the major is "1" and the rest is "201027". The minor
    // is everything but the last four digits ("20"), then the release is "10" and the build "27".
    // A rest shorter than five characters leaves no minor and is refused.
    if (separator <= 0 || rest.size() < 5 || !number(major, version.major) ||
        !number(rest.first(rest.size() - 4), version.minor) ||
        !number(rest.sliced(rest.size() - 4, 2), version.release) || !number(rest.last(2), version.build))
        return std::nullopt;
    return version;
}

TFileVersion AsInVersionKey(const TFileVersion& AVersion)
{
    // A release of 123 becomes 23, as FormatVersionKey writes it.
    return {AVersion.major, AVersion.minor, quint16(AVersion.release % 100), quint16(AVersion.build % 100)};
}

QString FormatDottedVersion(const TFileVersion& AVersion)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(AVersion.major)
        .arg(AVersion.minor)
        .arg(AVersion.release)
        .arg(AVersion.build);
}

bool ParseDottedVersion(const QString& AText, TFileVersion& AVersion)
{
    const QStringList parts = AText.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint16 numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok);
        // A leading plus sign is refused explicitly, so only plain digits count.
        if (!ok || value > 0xFFFF || parts[i].startsWith(QLatin1Char('+')))
            return false;
        numbers[i] = static_cast<quint16>(value);
    }
    AVersion = {numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}
