#pragma once

#include <QAbstractButton>
#include <QString>

// An icon-only button says what it does twice: in its tooltip for the eye, as its name for a screen reader.
inline void SayWhatItDoes(QAbstractButton* AButton, const QString& AText)
{
    AButton->setToolTip(AText);
    AButton->setAccessibleName(AText);
}
