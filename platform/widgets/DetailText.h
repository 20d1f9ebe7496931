#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QPalette>
#include <QString>

// The detail a list item shows at its right (a version, a city): its room and its colour.
namespace DetailText {

// The room of ADetail beside AText in AWidth: all it needs where the text leaves it, otherwise what the
// text leaves but at least half, so that either is cut short only when the two do not fit side by side.
int Width(const QFontMetrics& AMetrics, const QString& AText, const QString& ADetail, int AWidth);

// Greyed, yet readable: two thirds of the way from the row's background to its text, which on white is
// #595959 (7:1, where 4.5:1 is asked).
QColor Color(const QPalette& APalette);

} // namespace DetailText
