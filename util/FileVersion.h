#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>
#include <tuple>

// The fixed file version of an executable: four 16-bit numbers.
struct TFileVersion
{
    quint16 major = 0;
    quint16 minor = 0;
    quint16 release = 0;
    quint16 build = 0;
};

// Versions are ordered by their four numbers, major first: 1.9 comes before 1.10.
inline auto operator<=>(const TFileVersion& ALeft, const TFileVersion& ARight)
{
    return std::tie(ALeft.major, ALeft.minor, ALeft.release, ALeft.build) <=>
           std::tie(ARight.major, ARight.minor, ARight.release, ARight.build);
}
inline bool operator==(const TFileVersion& ALeft, const TFileVersion& ARight)
{
    return (ALeft <=> ARight) == 0;
}

// The version key: major "_" minor, then release and build with exactly two digits each
// (1.20.10.27 gives 1_201027, a release of 123 contributes 23). It names files and folders; what is newer
// is decided on the numbers, never on the key's text.
QString FormatVersionKey(const TFileVersion& AVersion);
// The numbers a version key stands for (release and build as its last two pairs of digits); none for a
// text that is no version key.
std::optional<TFileVersion> ParseVersionKey(const QString& AKey);
// A version as its key has it: release and build cut to their last two digits.
TFileVersion AsInVersionKey(const TFileVersion& AVersion);

// The dotted form "1.20.10.27".
QString FormatDottedVersion(const TFileVersion& AVersion);

// Parses "A.B.C.D" with each number from 0 to 65535; false for anything else.
bool ParseDottedVersion(const QString& AText, TFileVersion& AVersion);
