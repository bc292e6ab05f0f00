/*
 * Filters the settings tree by view and search pattern. Rows whose view flag differs from the
 * chosen view are dropped; with a pattern, parent rows stay and each leaf stays only if its panel
 * matches.
 */
#include "vesksettingssortfilterproxymodel.h"

#include "vesksettingspanel.h"

#include <QStandardItemModel>

VeskSettingsSortFilterProxyModel::VeskSettingsSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{ }

void VeskSettingsSortFilterProxyModel::setPluginsView(bool pluginsView)
{
    m_pluginsView = pluginsView;
}

bool VeskSettingsSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const auto *model = qobject_cast<const QStandardItemModel *>(sourceModel());
    if (!model)
        return false;
    const QModelIndex index = model->index(sourceRow, 0, sourceParent);
    const QStandardItem *item = model->itemFromIndex(index);
    if (!item)
        return false;
    // Parents and leaves alike are dropped when they belong to the other view.
    if (item->data(VeskSettingsPanel::pluginsViewRole).toBool() != m_pluginsView)
        return false;
    const QRegExp pattern = filterRegExp();
    if (pattern.isEmpty())
        return true;
    // A parent stays under any pattern, even when none of its children matches.
    if (item->hasChildren())
        return true;
    // A leaf with no panel attached is hidden as soon as a pattern is set.
    const VeskSettingsPanel *panel = VeskSettingsPanel::of(item);
    return panel && panel->matches(pattern);
}
