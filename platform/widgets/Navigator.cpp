/*
 * Shows a row of tool buttons that move through, edit, save and refresh the table of a bound data
 * source. A TDataSetFollower calls UpdateButtons whenever the source reports a change, and each
 * button press runs Act, which works on the table and then updates the buttons itself.
 * SetVisibleButtons decides which buttons are shown; which are enabled follows from whether the
 * table is active, being edited or empty, and from its record position.
 */
#include "platform/widgets/Navigator.h"

#include "platform/bind/BindSource.h"
#include "platform/bind/DataSetFollower.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/IconButton.h"
#include "util/HandlerGuard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QStyle>
#include <QToolButton>

TNavigator::TNavigator(QWidget* AParent) : QWidget(AParent)
{
    struct TLook
    {
        TButton button;
        QStyle::StandardPixmap icon;
        const char* name;
        const char* tip;
    };
    static constexpr TLook Looks[] = {
        {Prior, QStyle::SP_ArrowLeft, "BT_Prior", "Vorheriger Datensatz"},
        {Next, QStyle::SP_ArrowRight, "BT_Next", "Nächster Datensatz"},
        {Insert, QStyle::SP_FileDialogNewFolder, "BT_Insert", "Datensatz einfügen"},
        {Delete, QStyle::SP_TrashIcon, "BT_Delete", "Datensatz löschen"},
        {Post, QStyle::SP_DialogApplyButton, "BT_Post", "Speichern"},
        {Cancel, QStyle::SP_DialogCancelButton, "BT_Cancel", "Änderungen verwerfen"},
        {Refresh, QStyle::SP_BrowserReload, "BT_Refresh", "Aktualisieren"},
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (const TLook& look : Looks) {
        auto* button = new QToolButton;
        button->setObjectName(QLatin1String(look.name));
        button->setIcon(style()->standardIcon(look.icon));
        SayWhatItDoes(button, QString::fromUtf8(look.tip));
        button->setAutoRaise(true);
        layout->addWidget(button);
        const TButton kind = look.button;
        // kind is copied into the handler so each button acts for its own entry.
        connect(button, &QToolButton::clicked, this, HandlerGuard::Guarded([this, kind] { Act(kind); }));
        // Button() searches this list in the order of Looks.
        FButtons.append({kind, button});
    }
    UpdateButtons();
}

QToolButton* TNavigator::Button(TButton AButton) const
{
    for (const auto& [kind, button] : FButtons) {
        if (kind == AButton)
            return button;
    }
    return nullptr;
}

void TNavigator::SetDataSource(TBindSource* ASource)
{
    // The previous follower is deleted so only the new source drives the buttons; on the first
    // call it is null and deleting it does nothing.
    delete FFollower;
    FFollower = new TDataSetFollower(
        ASource, [this] { UpdateButtons(); }, [this] { UpdateButtons(); }, this);
    UpdateButtons();
}

TDataTable* TNavigator::Table() const
{
    return FFollower ? FFollower->Table() : nullptr;
}

void TNavigator::SetVisibleButtons(TButtons AButtons)
{
    FVisible = AButtons;
    UpdateButtons();
}

void TNavigator::UpdateButtons()
{
    TDataTable* table = Table();
    const bool active = table && table->Active();
    // Any state other than Browse counts as editing.
    const bool editing = active && table->State() != TDataTable::TState::Browse;
    const bool rows = active && !table->IsEmpty();
    const int position = active ? table->RecNo() : -1;
    for (const auto& [kind, button] : FButtons) {
        button->setVisible(FVisible.testFlag(kind));
        switch (kind) {
        case Prior:
            // While editing, Prior and Next stay enabled at either end; otherwise Prior needs a
            // record before the current one, so RecNo 0 disables it.
            button->setEnabled(rows && (editing || position > 0));
            break;
        case Next:
            // With three records, RecNo 2 is not below 3 - 1, so Next is disabled on the last
            // record.
            button->setEnabled(rows && (editing || position < table->RecordCount() - 1));
            break;
        case Insert:
            button->setEnabled(active);
            break;
        case Delete:
            // Delete stays enabled while editing an empty table, as during an insert into it.
            button->setEnabled(rows || editing);
            break;
        case Post:
        case Cancel:
            button->setEnabled(editing);
            break;
        default: // Refresh, also after a load that failed: refreshing is how the user tries again.
            button->setEnabled(table != nullptr);
            break;
        }
    }
}

void TNavigator::Act(TButton AButton)
{
    TDataTable* table = Table();
    // Without a table, or with an inactive one, no button does anything.
    if (!table || !table->Active())
        return;
    switch (AButton) {
    case Prior:
        table->Prior();
        break;
    case Next:
        table->Next();
        break;
    case Insert:
        table->Insert();
        break;
    case Delete:
        // Delete asks first, Ok being the default; Cancel or closing the box keeps the record.
        if (QMessageBox::question(window(), QApplication::applicationName(),
                                  QStringLiteral("Datensatz löschen?"), QMessageBox::Ok | QMessageBox::Cancel,
                                  QMessageBox::Ok) == QMessageBox::Ok) {
            table->Delete();
            // FocusAfterDelete, when set, gets the focus once the record is deleted.
            if (FocusAfterDelete)
                FocusAfterDelete->setFocus(Qt::OtherFocusReason);
        }
        break;
    case Post:
        table->Post();
        break;
    case Cancel:
        table->Cancel();
        break;
    default:
        // Refreshing is left to OnRefresh; with none set the press does nothing.
        if (OnRefresh)
            OnRefresh();
        break;
    }
    // The buttons are updated here too, whether or not the follower reports the change.
    UpdateButtons();
}
