/*
 * Decides which roster rows the view shows and in what order, reading the roster model's tree
 * through its items. A contact, temporary or custom row is shown when both the model's text match
 * and the filters manager accept it. A group or meta row is shown when one of its children is. A
 * shown parent that is collapsed is recorded with the model, so the search can open it now and
 * close it later. Siblings are ordered by the sorters manager.
 */
#include "veskrosterfilterproxy.h"

#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskrosterfiltersmanager.h"
#include "veskrosteritem.h"
#include "veskrostermodel.h"
#include "veskrostersortersmanager.h"

VeskRosterFilterProxy::VeskRosterFilterProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // The view receives expandRow queued, after filtering has finished.
    qRegisterMetaType<VeskBuddy>("VeskBuddy");
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Rows are filtered again only when invalidateFilter is called, not on every source change.
    setDynamicSortFilter(false);
}

bool VeskRosterFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    auto *model = qobject_cast<VeskRosterModel *>(sourceModel());
    if (!model)
        return true;
    const QModelIndex index = model->index(sourceRow, 0, sourceParent);
    if (!index.isValid())
        return true;
    const VeskRosterItem *item = VeskRosterModel::itemOf(index);
    const VeskBuddy buddy = item->getBuddy();
    switch (buddy.getType()) {
    case VeskBuddy::Group:
    case VeskBuddy::Meta: {
        bool shown = false;
        // The loop stops at the first accepted child; a child that is itself a meta row recurses
        // again, so a group holding only a meta contact is shown when any member contact passes.
        for (int i = 0; i < item->childCount() && !shown; ++i)
            shown = filterAcceptsRow(i, index);
        if (!shown)
            return false;
        emit const_cast<VeskRosterFilterProxy *>(this)->expandRow(buddy);
        const bool expanded = buddy.getType() == VeskBuddy::Group ? VeskBuddyGroup(buddy).isExpanded()
                                                                  : VeskBuddyMeta(buddy).isExpanded();
        // Only parents that were collapsed are recorded, so the model's restoreClosed later closes
        // just the rows that the search opened.
        if (!expanded)
            model->addSearchExpanded(index);
        return true;
    }
    case VeskBuddy::Contact:
    case VeskBuddy::Temporary:
    case VeskBuddy::Custom:
        return model->filter(buddy, filterRegExp()) && VeskRosterFiltersManager::getInstance()->filter(buddy);
    default:
        return false;
    }
}

bool VeskRosterFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const VeskRosterItem *a = VeskRosterModel::itemOf(left);
    const VeskRosterItem *b = VeskRosterModel::itemOf(right);
    // A pair with no node, or with an index that is not from the source model, counts as not less,
    // so the pair keeps its order.
    if (!a || !b || left.model() != sourceModel() || right.model() != sourceModel())
        return false;
    return VeskRosterSortersManager::getInstance()->lessThan(a->getBuddy(), b->getBuddy());
}
