#pragma once

#include "platform/bind/ListControl.h"

#include <QColor>
#include <QWidget>

class QLineEdit;
class QListView;
class QSortFilterProxyModel;
class TListItemsModel;

// A list of items, each a text with its detail at the right, under a search box. The search narrows only
// what is shown: it keeps the items whose text contains the search text, case and surrounding blanks
// ignored; the items themselves and their indexes stay as they were. The current item is always the one the
// binding knows as chosen: a search that hides it makes the first shown item chosen, and a chosen item that
// the search hides clears the search.
class TListView : public QWidget, public TListControl
{
    Q_OBJECT

public:
    explicit TListView(QWidget* AParent = nullptr);

    void SetItemSource(TListItemSource AItems) override;
    void ItemChanged(int AIndex) override;
    void SetCurrentItem(int AIndex) override;

    // Gives every item a button at its right with this text in this colour; empty removes the buttons.
    void SetItemButton(const QString& AText, const QColor& AColor = QColor());
    const QString& ItemButton() const { return FItemButton; }
    const QColor& ItemButtonColor() const { return FItemButtonColor; }
    // Told when the user presses an item's button, with the item's index.
    std::function<void(int AIndex)> OnItemButton;
    // Presses the button of the shown item AShown (an index of View()'s model), as a click on it does.
    void PressItemButton(const QModelIndex& AShown);
    // Where an item's button is, for a shown item's rectangle: wide enough for its text.
    QRect ItemButtonRect(const QRect& AItem) const;

    // The items shown after the search, as indexes into all items.
    QList<int> ShownItems() const;
    // The index of the highlighted item among all items; -1 when none is.
    int CurrentItem() const;
    QLineEdit* SearchBox() const { return FSearch; }
    // The name a screen reader gives the list ("Kunden") and its search box ("Kunden suchen").
    void SetName(const QString& AName);
    QListView* View() const { return FView; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    bool event(QEvent* AEvent) override;

private:
    void Chosen(const QModelIndex& AIndex);
    void Search(const QString& AText);

    QLineEdit* FSearch;
    QListView* FView;
    TListItemsModel* FItems;
    QSortFilterProxyModel* FShown;
    QString FItemButton;
    QColor FItemButtonColor;
    bool FSettingItems = false; // the binding sets items or the current one: nothing to tell it
};
