#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// Gives AWidget's colour role ARole the colour AColor by its palette: a style sheet would bring the
// style-sheet machinery into the start of the window that shows it.
inline void Tint(QWidget* AWidget, QPalette::ColorRole ARole, const QColor& AColor)
{
    QPalette palette = AWidget->palette();
    palette.setColor(ARole, AColor);
    AWidget->setPalette(palette);
}
