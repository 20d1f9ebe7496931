#include "pages/Frame.h"

#include "platform/bind/BindSource.h"
#include "platform/bind/ControlBindings.h"
#include "platform/data/DataTable.h"

TFrame::TFrame(TFServCon& AServCon, QWidget* AParent) : QWidget(AParent), FServCon(AServCon) {}

TBindSource* TFrame::AddDataSource(const QString& AName)
{
    return new TBindSource(AName, this);
}

void TFrame::PostPendingEdits()
{
    // A control writes into the row when the user leaves it. The window may not be active (closed from the
    // task bar, or after a message box), and then leaving has no effect: the control the user typed in
    // last writes directly.
    for (QWidget* control = window()->focusWidget(); control && control != this && isAncestorOf(control);
         control = control->parentWidget()) {
        if (auto* link = control->findChild<TLinkControlToField*>(QString(), Qt::FindDirectChildrenOnly)) {
            link->Write();
            break;
        }
    }
    for (TBindSource* source : DataSources()) {
        if (TDataTable* table = source->DataSet(); table && table->Active())
            table->CheckBrowseMode();
    }
}

QList<TBindSource*> TFrame::DataSources() const
{
    return findChildren<TBindSource*>(QString(), Qt::FindDirectChildrenOnly);
}
