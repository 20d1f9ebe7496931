#include "pages/Frame.h"

#include "platform/bind/BindSource.h"

#include <QApplication>

TFrame::TFrame(TFServCon& AServCon, QWidget* AParent) : QWidget(AParent), FServCon(AServCon) {}

TBindSource* TFrame::AddDataSource(const QString& AName)
{
    return new TBindSource(AName, this);
}

void TFrame::PostPendingEdits()
{
    // An edit writes its text into the row when it loses the focus.
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
    for (TBindSource* source : DataSources()) {
        if (TDataTable* table = source->DataSet(); table && table->Active())
            table->CheckBrowseMode();
    }
}

QList<TBindSource*> TFrame::DataSources() const
{
    return findChildren<TBindSource*>(QString(), Qt::FindDirectChildrenOnly);
}

TFDownloads::TFDownloads(TFServCon& AServCon, QWidget* AParent) : TFrame(AServCon, AParent)
{
    setObjectName(QStringLiteral("FDownloads"));
    AddDataSource(QStringLiteral("Filename"));
    AddDataSource(QStringLiteral("Filenameversion"));
}

TFUpdates::TFUpdates(TFServCon& AServCon, QWidget* AParent) : TFrame(AServCon, AParent)
{
    setObjectName(QStringLiteral("FUpdates"));
    for (const char* name :
         {"Updateversion", "Filename", "Filenameversion", "Conupversionpraxis", "Customer"})
        AddDataSource(QLatin1String(name));
}
