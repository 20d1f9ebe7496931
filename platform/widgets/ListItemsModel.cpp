/*
 * Exposes a TListItemSource as a flat list model that reads texts on demand.
 */
#include "platform/widgets/ListItemsModel.h"

void TListItemsModel::SetItems(TListItemSource AItems)
{
    beginResetModel();
    FItems = std::move(AItems);
    endResetModel();
}

void TListItemsModel::ItemChanged(int ARow)
{
    // Rows outside the current items are ignored.
    if (ARow >= 0 && ARow < FItems.count)
        emit dataChanged(index(ARow), index(ARow));
}

int TListItemsModel::rowCount(const QModelIndex& AParent) const
{
    // A flat list: no row has children.
    return AParent.isValid() ? 0 : FItems.count;
}

QVariant TListItemsModel::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= FItems.count)
        return {};
    if ((ARole == Qt::DisplayRole || ARole == Qt::EditRole) && FItems.text)
        return FItems.text(AIndex.row());
    // A source without a detail function shows no detail.
    if (ARole == DetailRole)
        return FItems.detail ? FItems.detail(AIndex.row()) : QString();
    return {};
}
