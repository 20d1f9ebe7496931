/*
 * Shows Qt's own folder dialog, whose date column a proxy model rewrites in the program's locale.
 */
#include "platform/widgets/FolderDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace {

// Shows the file list's modification dates in the program's locale.
class TLocalDatesModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& AIndex, int ARole) const override
    {
        // The dialog's own model has the date in its fourth column.
        constexpr int DateColumn = 3;
        // The cast checks that the proxy sits on a file-system model; any other role, column or
        // model passes through unchanged.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && ARole == Qt::DisplayRole && AIndex.column() == DateColumn)
            return QLocale().toString(files->lastModified(mapToSource(AIndex)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(AIndex, ARole);
    }
};

} // namespace

QString ChooseFolder(QWidget* AParent, const QString& ATitle, const QString& AStart)
{
    QFileDialog dialog(AParent, ATitle, AStart);
    dialog.setFileMode(QFileDialog::Directory);
    // The proxy model set below takes effect only in Qt's own dialog, hence DontUseNativeDialog.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // The dialog owns the proxy, so the proxy goes with it.
    dialog.setProxyModel(new TLocalDatesModel(&dialog));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) yields an empty text when nothing is selected.
    return dialog.selectedFiles().value(0);
}
