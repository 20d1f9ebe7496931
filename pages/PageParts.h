#pragma once

#include <QString>

class QLabel;
class TBindSource;
class QWidget;

// Pieces the work-area pages are built from, so that they look alike.
namespace PageParts {

// A heading over a column or an area.
QLabel* Heading(const QString& AText);
// A bar with a title at its left and AControl (a navigator, a button) at its right end.
QWidget* TitleBar(const QString& ATitle, QWidget* AControl);
// A column: a heading over its content (a list with its search box, a memo, an area), which it names for a
// screen reader.
QWidget* Column(const QString& AHeading, QWidget* AContent);

// Whether the source holds an open table with rows.
bool HasRows(const TBindSource* ASource);

// The decimal text of an id for an SQL text; raises EZQError for anything but digits.
QString SqlId(const QString& AId);

} // namespace PageParts
