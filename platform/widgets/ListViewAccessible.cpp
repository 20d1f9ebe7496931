/*
 * Builds the accessibility tree a screen reader walks for the list view inside a TListView. A
 * factory, registered once by Install, answers Qt's lookup for a QListView whose parent widget is
 * a TListView with a TItemsAccessible. That interface reports one child per row of the view's
 * model and hands out TItemAccessible objects, registering each with QAccessible and keeping its
 * id by row. An item reads its name and description from the model and offers two actions: making
 * its row current, and pressing the list's item button through TListView::PressItemButton.
 */
#include "platform/widgets/ListViewAccessible.h"

#include "platform/widgets/ListItemsModel.h"
#include "platform/widgets/ListView.h"

#include <QAccessibleWidget>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>
#include <map>

namespace {

// One item of a list as a screen reader sees it.
class TItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TItemAccessible(TListView* AList, const QModelIndex& AIndex) : FList(AList), FIndex(AIndex) {}

    // An item turns invalid once the TListView is destroyed, because the QPointer then reads null,
    // or once its row leaves the view's model.
    bool isValid() const override { return FList && FIndex.isValid(); }
    // No QObject backs an item; Qt knows it by the id it was registered under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FList ? FList->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        // The parent is the interface Qt holds for the inner QListView, which the factory below
        // makes a TItemsAccessible.
        return FList ? QAccessible::queryAccessibleInterface(FList->View()) : nullptr;
    }
    // Items are leaves: text and detail are given as name and description, not as children.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text AText) const override
    {
        if (!isValid())
            return {};
        // Name is the shown text; Description is the detail drawn at the item's right, read
        // through the model's DetailRole.
        if (AText == QAccessible::Name)
            return FIndex.data(Qt::DisplayRole).toString();
        if (AText == QAccessible::Description)
            return FIndex.data(TListItemsModel::DetailRole).toString();
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect is in viewport coordinates; only its corner is moved to screen coordinates,
        // and the size is kept.
        const QRect shown = FList->View()->visualRect(FIndex);
        return QRect(FList->View()->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QListView* view = FList->View();
        state.selectable = true;
        state.focusable = true;
        state.selected = view->selectionModel()->isSelected(FIndex);
        // An item counts as focused only while the view itself has keyboard focus, so typing in
        // the search box leaves every item unfocused.
        state.focused = view->hasFocus() && view->currentIndex() == FIndex;
        state.invisible = !view->isVisible();
        // A row scrolled out of sight is offscreen: row 20 with rows 20 px high starts at y 400,
        // below a 200 px viewport.
        state.offscreen = !view->viewport()->rect().intersects(view->visualRect(FIndex));
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType AType) override
    {
        // Only the action interface is offered; everything else comes from the base interface.
        return AType == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                     : nullptr;
    }

    QStringList actionNames() const override
    {
        // setFocus is always offered first; the button's action is named by the button's own text,
        // so a list without a button offers only setFocus.
        QStringList names = {setFocusAction()};
        if (FList && !FList->ItemButton().isEmpty())
            names << FList->ItemButton();
        return names;
    }

    void doAction(const QString& AName) override
    {
        if (!isValid())
            return;
        // Names are compared in this order, so setFocus is checked before the button text.
        if (AName == setFocusAction())
            FList->View()->setCurrentIndex(FIndex);
        else if (AName == FList->ItemButton())
            FList->PressItemButton(FIndex);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Lets the view's cache check that a kept item still stands for the row it is asked for.
    bool Shows(const QModelIndex& AIndex) const { return FIndex == AIndex; }

private:
    QPointer<TListView> FList;
    QPersistentModelIndex FIndex; // follows its row while rows move; invalid once its row is gone
};

// The list view of a TListView: its children are its items, each kept while it shows the same row.
class TItemsAccessible : public QAccessibleWidget
{
public:
    TItemsAccessible(QListView* AView, TListView* AList)
        : QAccessibleWidget(AView, QAccessible::List), FView(AView), FList(AList)
    {
    }

    ~TItemsAccessible() override
    {
        // Unregisters every item child() registered; QAccessible deletes the interfaces behind
        // these ids.
        for (const auto& [row, id] : FItems)
            QAccessible::deleteAccessibleInterface(id);
    }

    // The rows of whatever model the view has; a view with no model has no children.
    int childCount() const override { return FView->model() ? FView->model()->rowCount() : 0; }

    QAccessibleInterface* child(int AIndex) const override
    {
        // A row out of range gives an invalid index and so no child.
        const QModelIndex index = FView->model() ? FView->model()->index(AIndex, 0) : QModelIndex();
        if (!index.isValid())
            return nullptr;
        // A kept item is reused only while its persistent index equals the row's current index;
        // after rows move or vanish it is unregistered and replaced, so a reader never gets a
        // stale row.
        const auto kept = FItems.find(AIndex);
        if (kept != FItems.end()) {
            auto* item = static_cast<TItemAccessible*>(QAccessible::accessibleInterface(kept->second));
            if (item && item->Shows(index))
                return item;
            QAccessible::deleteAccessibleInterface(kept->second);
            FItems.erase(kept);
        }
        auto* item = new TItemAccessible(FList, index);
        // Registering gives the item to QAccessible; only its id is kept, keyed by row.
        FItems[AIndex] = QAccessible::registerAccessibleInterface(item);
        return item;
    }

    int indexOfChild(const QAccessibleInterface* AChild) const override
    {
        // Only rows that child() has handed out are known; any other interface gives -1.
        for (const auto& [row, id] : FItems) {
            if (QAccessible::accessibleInterface(id) == AChild)
                return row;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int AX, int AY) const override
    {
        // Qt passes screen coordinates, while indexAt wants viewport ones.
        const QModelIndex index = FView->indexAt(FView->viewport()->mapFromGlobal(QPoint(AX, AY)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        // The current row is reported as focus only while the view has focus, matching the items'
        // focused state.
        return FView->hasFocus() && FView->currentIndex().isValid() ? child(FView->currentIndex().row())
                                                                    : nullptr;
    }

private:
    QListView* FView;
    TListView* FList;
    // mutable because the const child() fills and prunes it.
    mutable std::map<int, QAccessible::Id> FItems;
};

QAccessibleInterface* ItemsAccessible(const QString& AClassName, QObject* AObject)
{
    // Qt asks the factory for every object by class name; only a plain QListView whose parent is a
    // TListView is taken, others keep Qt's default interface.
    if (AClassName != QLatin1String("QListView"))
        return nullptr;
    auto* view = static_cast<QListView*>(AObject);
    auto* list = qobject_cast<TListView*>(view->parentWidget());
    return list ? new TItemsAccessible(view, list) : nullptr;
}

} // namespace

namespace ListViewAccessible {

void Install()
{
    // A function-local static runs its initializer once, so repeated calls install the factory a
    // single time.
    static const bool installed = [] {
        QAccessible::installFactory(&ItemsAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace ListViewAccessible
