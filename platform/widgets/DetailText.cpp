/*
 * Computes the width and the colour of the detail text that list rows show beside their main text.
 */
#include "platform/widgets/DetailText.h"

#include <algorithm>

namespace DetailText {

int Width(const QFontMetrics& AMetrics, const QString& AText, const QString& ADetail, int AWidth)
{
    constexpr int Gap = 8;
    const int wanted = AMetrics.horizontalAdvance(ADetail);
    const int left = AWidth - AMetrics.horizontalAdvance(AText) - Gap;
    // With AWidth 300 and a 120-pixel detail, a 200-pixel text leaves 92, raised to 150, so the
    // detail gets 120; a 250-pixel text with a 200-pixel detail gets 150.
    return std::max(0, std::min(wanted, std::max(left, AWidth / 2)));
}

QColor Color(const QPalette& APalette)
{
    constexpr double Share = 0.65;
    const QColor text = APalette.color(QPalette::Text);
    const QColor base = APalette.color(QPalette::Base);
    // Each channel mixes base and text by Share: white base and black text give 1 − 0.65 = 0.35
    // grey.
    return QColor::fromRgbF(float(base.redF() + (text.redF() - base.redF()) * Share),
                            float(base.greenF() + (text.greenF() - base.greenF()) * Share),
                            float(base.blueF() + (text.blueF() - base.blueF()) * Share));
}

} // namespace DetailText
