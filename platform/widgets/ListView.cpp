#include "platform/widgets/ListView.h"

#include "platform/widgets/DetailText.h"
#include "platform/widgets/KeyboardHelp.h"
#include "platform/widgets/ListItemsModel.h"
#include "platform/widgets/ListViewAccessible.h"
#include "util/HandlerGuard.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {

constexpr int DetailRole = TListItemsModel::DetailRole;
constexpr int ItemHeight = 28;

// Paints the detail text right-aligned and greyed beside the item's text, and the item's button when the
// list has one.
class TDetailDelegate : public QStyledItemDelegate
{
public:
    explicit TDetailDelegate(TListView* AList) : QStyledItemDelegate(AList), FList(AList) {}

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
               const QModelIndex& AIndex) const override
    {
        // The row's background across its whole width, then its text in the room that the detail and the
        // button leave: a long text is cut short, never drawn under them.
        QStyleOptionViewItem row(AOption);
        initStyleOption(&row, AIndex);
        QStyle* style = row.widget ? row.widget->style() : FList->style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &row, APainter, row.widget);
        QRect free = AOption.rect.adjusted(4, 0, -8, 0);
        QRect button;
        if (!FList->ItemButton().isEmpty()) {
            button = FList->ItemButtonRect(AOption.rect);
            free.setRight(button.left() - 8);
        }
        const QString detail = AIndex.data(DetailRole).toString();
        const int detailWidth =
            detail.isEmpty()
                ? 0
                : DetailText::Width(AOption.fontMetrics, AIndex.data().toString(), detail, free.width());
        QStyleOptionViewItem text(AOption);
        text.rect.setRight(free.right() - (detailWidth > 0 ? detailWidth + 8 : 0));
        text.state &= ~QStyle::State_HasFocus; // the focus frame belongs around the whole row
        QStyledItemDelegate::paint(APainter, text, AIndex);
        if (row.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(row);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, APainter, row.widget);
        }
        if (!button.isNull()) {
            QStyleOptionButton buttonOption;
            buttonOption.rect = button;
            buttonOption.text = FList->ItemButton();
            buttonOption.state = QStyle::State_Enabled;
            buttonOption.palette = AOption.palette;
            if (FList->ItemButtonColor().isValid())
                buttonOption.palette.setColor(QPalette::ButtonText, FList->ItemButtonColor());
            buttonOption.fontMetrics = AOption.fontMetrics;
            style->drawControl(QStyle::CE_PushButton, &buttonOption, APainter);
        }
        if (detailWidth == 0)
            return;
        APainter->save();
        APainter->setPen(DetailText::Color(AOption.palette));
        APainter->drawText(free, Qt::AlignRight | Qt::AlignVCenter,
                           AOption.fontMetrics.elidedText(detail, Qt::ElideRight, detailWidth));
        APainter->restore();
    }

    // Rows tall enough to be hit easily, and to hold an item button.
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(AOption, AIndex);
        size.setHeight(std::max(size.height(), ItemHeight));
        // As wide as the list, whatever the text: the text is cut short instead of scrolled sideways.
        size.setWidth(0);
        return size;
    }

private:
    TListView* FList;
};

// The view is the list's child from the start (after the search box, which keeps the focus first): a
// screen reader's first look at it, which may come while it is made, finds the list it belongs to and so
// its items' buttons.
QListView* MakeView(TListView* AList)
{
    ListViewAccessible::Install();
    return new QListView(AList);
}

// Whether the program shows a window yet: before that, it is starting.
bool AnyWindowShown()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWindow* AWindow) { return AWindow->isExposed(); });
}

} // namespace

TListView::TListView(QWidget* AParent)
    : QWidget(AParent), FSearch(new QLineEdit(this)), FView(MakeView(this)),
      FItems(new TListItemsModel(this)), FShown(new QSortFilterProxyModel(this))
{
    FSearch->setPlaceholderText(QStringLiteral("Suchen"));
    FShown->setSourceModel(FItems);
    FShown->setFilterCaseSensitivity(Qt::CaseInsensitive);
    FView->setModel(FShown);
    FView->setItemDelegate(new TDetailDelegate(this));
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setUniformItemSizes(true);
    ShowFocusFrame(FView);
    FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FSearch);
    layout->addWidget(FView);

    connect(FSearch, &QLineEdit::textChanged, this, HandlerGuard::Guarded(this, &TListView::Search));
    FView->viewport()->installEventFilter(this);
    FView->installEventFilter(this);
    // Whatever makes an item current (a click, the keys, a search that hid the current one) chooses it:
    // the bound table's current row is always the highlighted item.
    connect(FView, &QListView::clicked, this, HandlerGuard::Guarded(this, &TListView::Chosen));
    connect(FView, &QListView::activated, this, HandlerGuard::Guarded(this, &TListView::Chosen));
    connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            HandlerGuard::Guarded([this](const QModelIndex& ACurrent) {
                if (!FSettingItems)
                    Chosen(ACurrent);
            }));
}

bool TListView::event(QEvent* AEvent)
{
    // The clear button's icon is loaded when the list is polished once the program shows a window (the
    // pages are made and polished while the login bar is shown), else at the list's first showing: its
    // first load (the icon theme's lookup) is no part of the program's start, nor paid for a list never
    // shown.
    const QEvent::Type type = AEvent->type();
    if ((type == QEvent::Polish && AnyWindowShown()) || type == QEvent::Show)
        FSearch->setClearButtonEnabled(true);
    return QWidget::event(AEvent);
}

void TListView::SetItemSource(TListItemSource AItems)
{
    const QScopedValueRollback setting(FSettingItems, true);
    FItems->SetItems(std::move(AItems));
}

void TListView::ItemChanged(int AIndex)
{
    FItems->ItemChanged(AIndex);
}

void TListView::SetCurrentItem(int AIndex)
{
    const QScopedValueRollback setting(FSettingItems, true);
    QModelIndex shown = FShown->mapFromSource(FItems->index(AIndex, 0));
    // The table's current row hidden by the search (after a load, a deletion, an insert): the search gives
    // way, so the highlighted item is never another row than the one an edit changes. Moving the table to a
    // shown row instead would post a row being inserted.
    if (AIndex >= 0 && !shown.isValid() && !FSearch->text().isEmpty()) {
        FSearch->clear();
        shown = FShown->mapFromSource(FItems->index(AIndex, 0));
    }
    FView->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect);
}

void TListView::Search(const QString& AText)
{
    FShown->setFilterFixedString(AText.trimmed());
    // The current item hidden: the first shown one takes its place.
    if (!FView->currentIndex().isValid() && FShown->rowCount() > 0)
        FView->selectionModel()->setCurrentIndex(FShown->index(0, 0), QItemSelectionModel::ClearAndSelect);
}

bool TListView::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Return, Enter and Space press the highlighted item's button, as a click on it does.
    if (AWatched == FView && AEvent->type() == QEvent::KeyPress && !FItemButton.isEmpty()) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        const QModelIndex current = FView->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && current.isValid()) {
            PressItemButton(current);
            return true;
        }
    }
    // A press or release on an item's button belongs to the button, not to the item.
    const bool mouse =
        AEvent->type() == QEvent::MouseButtonPress || AEvent->type() == QEvent::MouseButtonRelease;
    if (AWatched != FView->viewport() || !mouse || FItemButton.isEmpty())
        return QWidget::eventFilter(AWatched, AEvent);
    const QPoint position = static_cast<QMouseEvent*>(AEvent)->position().toPoint();
    const QModelIndex index = FView->indexAt(position);
    if (!index.isValid() || !ItemButtonRect(FView->visualRect(index)).contains(position))
        return QWidget::eventFilter(AWatched, AEvent);
    if (AEvent->type() == QEvent::MouseButtonRelease)
        PressItemButton(index);
    return true;
}

void TListView::PressItemButton(const QModelIndex& AShown)
{
    if (OnItemButton && AShown.isValid())
        HandlerGuard::Run([this, AShown] { OnItemButton(FShown->mapToSource(AShown).row()); });
}

void TListView::SetName(const QString& AName)
{
    FView->setAccessibleName(AName);
    FSearch->setAccessibleName(AName + QStringLiteral(" suchen"));
}

void TListView::SetItemButton(const QString& AText, const QColor& AColor)
{
    FItemButton = AText;
    FItemButtonColor = AColor;
    FView->setToolTip(
        AText.isEmpty()
            ? QString()
            : QStringLiteral("Eingabe- oder Leertaste: \"%1\" für den markierten Eintrag").arg(AText));
    FView->viewport()->update();
}

QRect TListView::ItemButtonRect(const QRect& AItem) const
{
    const int width = std::max(28, fontMetrics().horizontalAdvance(FItemButton) + 16);
    return QRect(AItem.right() - width - 2, AItem.top() + 1, width, AItem.height() - 2);
}

int TListView::CurrentItem() const
{
    const QModelIndex current = FView->currentIndex();
    return current.isValid() ? FShown->mapToSource(current).row() : -1;
}

QList<int> TListView::ShownItems() const
{
    QList<int> shown;
    for (int row = 0; row < FShown->rowCount(); ++row)
        shown << FShown->mapToSource(FShown->index(row, 0)).row();
    return shown;
}

void TListView::Chosen(const QModelIndex& AIndex)
{
    if (OnItemChosen && AIndex.isValid())
        OnItemChosen(FShown->mapToSource(AIndex).row());
}
