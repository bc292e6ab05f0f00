/*
 * Keeps a menu node's children as an owned list of entry pointers, and every insertion goes
 * through place and its index rule. Adders taking a pointer refuse null and pointers already
 * present, while those taking a label build a fresh entry each time. Removal hands ownership back
 * without deleting, and the destructor deletes whatever is still listed.
 */
#include "veskcontextmenu.h"

#include "veskactionseparator.h"

VeskContextMenu::VeskContextMenu(const QString &id, const QString &label, const QString &icon,
                                 const QList<VeskArg> &args)
    : VeskAction(label, icon, VeskPluginAction(), args)
    , m_id(id)
{
    m_isMenu = true;
}

VeskContextMenu::~VeskContextMenu()
{
    // Nested menus free their own children through the virtual destructor, so one delete of the
    // top frees the whole tree.
    qDeleteAll(m_children);
    m_children.clear();
}

VeskAction *VeskContextMenu::addAction(const QString &label, const QString &icon, const VeskPluginAction &action,
                                       const QList<VeskArg> &args)
{
    VeskAction *entry = new VeskAction(label, icon, action, args);
    m_children.append(entry);
    return entry;
}

void VeskContextMenu::addAction(VeskAction *action)
{
    // Goes through insertAction so a null or already present pointer is not appended a second
    // time.
    insertAction(-1, action);
}

void VeskContextMenu::addMenu(VeskContextMenu *menu)
{
    insertAction(-1, menu);
}

void VeskContextMenu::addSeparator()
{
    m_children.append(new VeskActionSeparator);
}

VeskAction *VeskContextMenu::insertAction(int index, const QString &label, const QString &icon,
                                          const VeskPluginAction &action, const QList<VeskArg> &args)
{
    VeskAction *entry = new VeskAction(label, icon, action, args);
    place(index, entry);
    return entry;
}

void VeskContextMenu::insertAction(int index, VeskAction *action)
{
    if (!action || m_children.contains(action))
        return;
    place(index, action);
}

void VeskContextMenu::insertMenu(int index, VeskContextMenu *menu)
{
    insertAction(index, menu);
}

void VeskContextMenu::insertSeparator(int index)
{
    // Checked before allocating: place would refuse this index and the new separator would then
    // belong to nobody.
    if (index < -1)
        return;
    place(index, new VeskActionSeparator);
}

void VeskContextMenu::removeAction(VeskAction *action)
{
    m_children.removeOne(action);
}

VeskAction *VeskContextMenu::removeAction(int index)
{
    if (index < 0 || index >= m_children.size())
        return nullptr;
    return m_children.takeAt(index);
}

bool VeskContextMenu::containsAction(VeskAction *action) const
{
    return m_children.contains(action);
}

VeskContextMenu *VeskContextMenu::getSubmenu(const QString &id) const
{
    for (VeskAction *child : m_children) {
        // A plain copy of a menu node keeps the menu flag but is no menu: passed over.
        auto *menu = child->isMenu() ? dynamic_cast<VeskContextMenu *>(child) : nullptr;
        if (menu && menu->getId() == id)
            return menu;
    }
    return nullptr;
}

bool VeskContextMenu::place(int index, VeskAction *action)
{
    if (index < -1)
        return false;
    // With three children, -1 or 5 appends as the fourth, 1 inserts before the second, and -2 was
    // refused above.
    if (index == -1 || index >= m_children.size())
        m_children.append(action);
    else
        m_children.insert(index, action);
    return true;
}
