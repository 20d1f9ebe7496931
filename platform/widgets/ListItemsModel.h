#pragma once

#include "platform/bind/ListControl.h"

#include <QAbstractListModel>

// The items of a list as a model: each a text (the display role) and its detail (DetailRole), read from
// their source when asked for, and replaced all at once.
class TListItemsModel : public QAbstractListModel
{
public:
    static constexpr int DetailRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    void SetItems(TListItemSource AItems);
    // The item at ARow reads differently now.
    void ItemChanged(int ARow);

    int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;

private:
    TListItemSource FItems;
};
