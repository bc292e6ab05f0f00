/*
 * Searches the model's tree depth-first for the first row whose roster item holds the buddy. When
 * the model passed in is a proxy, each index is mapped to the source model, where
 * VeskRosterModel::itemOf reads the item.
 */
#include "veskrosterindex.h"

#include "veskbuddy.h"
#include "veskrosteritem.h"
#include "veskrostermodel.h"

#include <QAbstractProxyModel>

QModelIndex vesk_rosterIndexOf(QAbstractItemModel *model, const VeskBuddy &buddy, const QModelIndex &parent)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        QModelIndex source = index;
        if (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
            source = proxy->mapToSource(index);
        const VeskRosterItem *item = VeskRosterModel::itemOf(source);
        if (item && item->getBuddy() == buddy)
            return index;
        // Children are searched before the next sibling, so the first match in display order wins.
        const QModelIndex inner = vesk_rosterIndexOf(model, buddy, index);
        if (inner.isValid())
            return inner;
    }
    return QModelIndex();
}
