#pragma once

#include "vesk_gui_roster_export.h"

#include "veskbuddy.h"

#include <QHash>
#include <QList>
#include <QSize>

// One node of the roster model's tree: a roster item's handle and the size the delegate
// last gave its row. A node owns its children; each child knows its row, so finding a
// node's place never scans its siblings.
class VESK_GUI_ROSTER_EXPORT VeskRosterItem
{
public:
    VeskRosterItem();
    explicit VeskRosterItem(const VeskBuddy &buddy);
    ~VeskRosterItem();

    VeskBuddy getBuddy() const { return m_buddy; }
    VeskRosterItem *getParent() const { return m_parent; }
    QSize getSizeHint() const { return m_sizeHint; }
    void setSizeHint(const QSize &size) { m_sizeHint = size; }

    int childCount() const { return m_children.size(); }
    VeskRosterItem *childAt(int row) const { return m_children.value(row); }
    // -1 when the node is not a child of this one.
    int childRow(const VeskRosterItem *child) const;
    // The row of this node in its parent; -1 without a parent.
    int row() const { return m_parent ? m_row : -1; }
    VeskRosterItem *childForBuddy(const VeskBuddy &buddy) const { return m_childIndex.value(buddy); }
    // Takes the child; a child of an invalid item is deleted and null returned.
    VeskRosterItem *appendChild(VeskRosterItem *child);
    // The node taken out, now the caller's; null for a row out of range.
    VeskRosterItem *removeChild(int row);

private:
    Q_DISABLE_COPY(VeskRosterItem)

    VeskBuddy m_buddy;
    QSize m_sizeHint {-1, -1};
    VeskRosterItem *m_parent = nullptr;
    QList<VeskRosterItem *> m_children;
    QHash<VeskBuddy, VeskRosterItem *> m_childIndex;
    int m_row = -1;
};
