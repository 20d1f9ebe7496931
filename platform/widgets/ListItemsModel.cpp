#include "platform/widgets/ListItemsModel.h"

void TListItemsModel::SetItems(QList<TListItem> AItems)
{
    beginResetModel();
    FItems = std::move(AItems);
    endResetModel();
}

int TListItemsModel::rowCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : int(FItems.size());
}

QVariant TListItemsModel::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= FItems.size())
        return {};
    if (ARole == Qt::DisplayRole || ARole == Qt::EditRole)
        return FItems[AIndex.row()].text;
    return ARole == DetailRole ? QVariant(FItems[AIndex.row()].detail) : QVariant();
}
