/*
 * Keeps one node of the roster tree, with its children held both in a list by row and in a hash by
 * buddy. Each child's stored row equals its list position: appendChild adds at the end, and
 * removeChild renumbers the rows after the gap. The destructor deletes all children, so deleting a
 * top node frees its whole subtree.
 */
#include "veskrosteritem.h"

VeskRosterItem::VeskRosterItem() = default;

VeskRosterItem::VeskRosterItem(const VeskBuddy &buddy)
    : m_buddy(buddy)
{ }

VeskRosterItem::~VeskRosterItem()
{
    qDeleteAll(m_children);
}

int VeskRosterItem::childRow(const VeskRosterItem *child) const
{
    return child && child->m_parent == this ? child->m_row : -1;
}

VeskRosterItem *VeskRosterItem::appendChild(VeskRosterItem *child)
{
    if (!child)
        return nullptr;
    if (child->m_parent == this)
        return child;
    if (!child->m_buddy.isValid()) {
        delete child;
        return nullptr;
    }
    child->m_parent = this;
    child->m_row = m_children.size();
    m_children.append(child);
    m_childIndex.insert(child->m_buddy, child);
    return child;
}

VeskRosterItem *VeskRosterItem::removeChild(int row)
{
    if (row < 0 || row >= m_children.size())
        return nullptr;
    VeskRosterItem *child = m_children.takeAt(row);
    for (int i = row; i < m_children.size(); ++i)
        m_children.at(i)->m_row = i;
    // The hash entry is dropped only when it points at this very child.
    if (m_childIndex.value(child->m_buddy) == child)
        m_childIndex.remove(child->m_buddy);
    child->m_parent = nullptr;
    child->m_row = -1;
    return child;
}
