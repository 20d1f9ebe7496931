#pragma once

#include <QStringList>

class TListView;

// What a user sees of a list view and how he picks from it.
namespace ListViewDriver {

// The texts of the items the search lets through, in order.
QStringList ShownTexts(const TListView* AList);
// The text of the highlighted item; empty when none is.
QString CurrentText(const TListView* AList);
// Clicks the shown item with that text; the test ends when there is none.
void ClickItem(TListView* AList, const QString& AText);
// Clicks the button of the shown item with that text.
void ClickItemButton(TListView* AList, const QString& AText);

} // namespace ListViewDriver
