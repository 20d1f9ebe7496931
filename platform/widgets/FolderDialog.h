#pragma once

#include <QString>

class QWidget;

// Asks the user for a folder in Qt's own dialog. Its words come from Qt's German translation; the dates
// of its list are written here in the program's language, since Qt writes them in the system's.
// Gives the chosen folder, or an empty text when the user cancels.
QString ChooseFolder(QWidget* AParent, const QString& ATitle, const QString& AStart);
