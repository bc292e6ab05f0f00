#pragma once

#include "vesk_gui_roster_export.h"

#include "veskbuddy.h"

#include <QSortFilterProxyModel>

// Between the roster model and the roster view: shows a contact-like row when it matches
// the quick-search text and passes the current filter stack, a group or meta contact while
// one of its children is shown, and orders siblings with the sorters manager.
class VESK_GUI_ROSTER_EXPORT VeskRosterFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit VeskRosterFilterProxy(QObject *parent = nullptr);
    // Filters again without sorting again.
    using QSortFilterProxyModel::invalidateFilter;

signals:
    void expandRow(const VeskBuddy &buddy);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
