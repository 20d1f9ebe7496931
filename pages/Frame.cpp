/*
 * Implements the base page. It binds each data source directly owned by the frame to the server
 * connection's table of the matching name. It posts the row being edited before the user leaves,
 * and it checks that bound controls name existing columns. PostPendingEdits first lets the focused
 * control's link write, then runs CheckBrowseMode on each active table. MayLeave wraps that step:
 * when posting throws EZQError it asks the user, and it cancels the active tables only if the user
 * chose to discard.
 */
#include "pages/Frame.h"

#include "platform/bind/BindSource.h"
#include "platform/bind/ControlBindings.h"
#include "platform/data/DataTable.h"
#include "server/ServerConnection.h"
#include "server/ServerTables.h"
#include "util/ZQError.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// Whether the user gives up the change that could not be saved; he keeps editing unless he says so.
bool discardChosen(QWidget* AParent, const QString& AReason)
{
    QMessageBox question(QMessageBox::Warning, QStringLiteral("ZQConnect"),
                         QStringLiteral("Die Änderung konnte nicht gespeichert werden:\n%1\n\n"
                                        "Möchten Sie weiter bearbeiten oder die Änderung verwerfen?")
                             .arg(AReason),
                         QMessageBox::Cancel | QMessageBox::Discard, AParent);
    // The standard buttons keep their roles and are only relabelled, so exec still returns the
    // standard button. With Cancel as the default, only pressing the discard button gives true.
    question.button(QMessageBox::Cancel)->setText(QStringLiteral("Weiter bearbeiten"));
    question.button(QMessageBox::Discard)->setText(QStringLiteral("Änderung verwerfen"));
    question.setDefaultButton(QMessageBox::Cancel);
    return question.exec() == QMessageBox::Discard;
}

} // namespace

TFrame::TFrame(TFServCon& AServCon, QWidget* AParent) : QWidget(AParent), FServCon(AServCon) {}

QList<TTableLoad> TFrame::ShowLoads() const
{
    return {};
}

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
        // Each Bind function makes its link a child of its control. So the first ancestor of the
        // focused widget that owns a link as a direct child is the bound control. Only that link
        // writes, and the walk stops at the frame.
        if (auto* link = control->findChild<TLinkControlToField*>(QString(), Qt::FindDirectChildrenOnly)) {
            link->Write();
            break;
        }
    }
    // An EZQError from CheckBrowseMode leaves this method at once, so later tables are not posted
    // and the edit stays pending.
    for (TBindSource* source : DataSources()) {
        if (TDataTable* table = source->DataSet(); table && table->Active())
            table->CheckBrowseMode();
    }
}

bool TFrame::MayLeave()
{
    // When everything posts, this returns true without asking. The tables are cancelled only after
    // the user chose to discard.
    try {
        PostPendingEdits();
        return true;
    } catch (const EZQError& error) {
        if (!discardChosen(window(), error.Message()))
            return false;
    }
    // Every active table is cancelled, not only the one whose post failed, so all pending edits of
    // the page are dropped.
    for (TBindSource* source : DataSources()) {
        if (TDataTable* table = source->DataSet(); table && table->Active())
            table->Cancel();
    }
    return true;
}

void TFrame::BindDataSources()
{
    for (TBindSource* source : DataSources()) {
        // The table is found under MemTableName of the source's object name, so each source's name
        // must fit a table of the connection.
        TDataTable* table = FServCon.FindComponent(MemTableName(source->objectName()));
        if (!table)
            throw EZQError(QStringLiteral("Die Seite %1 nennt die Datenquelle \"%2\", zu der es keine "
                                          "Tabelle gibt.")
                               .arg(objectName(), source->objectName()));
        source->SetDataSet(table);
    }
}

void TFrame::CheckBoundFields() const
{
    // Links are searched anywhere below the frame. A link whose table is missing or not active is
    // skipped, so the check only means something once the tables are open.
    for (const TLinkControlToField* link : findChildren<TLinkControlToField*>()) {
        const TDataTable* table = link->Table();
        if (table && table->Active() && !table->HasField(link->FieldName()))
            throw EZQError(
                QStringLiteral("Die Seite %1 zeigt im Feld %2 die Spalte \"%3\", die es nicht gibt.")
                    .arg(objectName(), link->parent()->objectName(), link->FieldName()));
    }
}

QList<TBindSource*> TFrame::DataSources() const
{
    // Only direct children count, so a TBindSource owned by a nested widget is neither bound nor
    // posted.
    return findChildren<TBindSource*>(QString(), Qt::FindDirectChildrenOnly);
}
