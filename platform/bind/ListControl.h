#pragma once

#include <QList>
#include <QString>
#include <functional>

// One item of a bound list: the text and, beside it, the detail.
struct TListItem
{
    QString text;
    QString detail;

    bool operator==(const TListItem&) const = default;
};

// The items of a list where they are kept: their number, and each item's text and detail on demand. A list
// of thousands of rows asks only for those it draws. An index at or beyond the end gives an empty text.
struct TListItemSource
{
    int count = 0;
    std::function<QString(int AIndex)> text;
    std::function<QString(int AIndex)> detail; // empty: the items have no detail
};

// What a list binding needs of a list or combo box.
class TListControl
{
public:
    virtual ~TListControl() = default;

    virtual void SetItemSource(TListItemSource AItems) = 0;
    // The item at AIndex reads differently now; the others are as they were.
    virtual void ItemChanged(int AIndex) = 0;
    // Items held by the list itself.
    void SetListItems(QList<TListItem> AItems);
    // Marks the item at AIndex (-1: none) as the current one, without telling OnItemChosen.
    virtual void SetCurrentItem(int AIndex) = 0;

    // Told when the user chooses an item, with its index in the list.
    std::function<void(int AIndex)> OnItemChosen;
};
