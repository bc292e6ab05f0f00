/*
 * Reads and writes the parent link that only contacts and custom entries carry, and detaches a
 * child from its current group or meta-contact. Other kinds report an invalid parent and ignore
 * setParent.
 */
#include "veskbuddy_p.h"

VeskBuddy VeskBuddyTree::parentOf(const VeskBuddy &buddy)
{
    if (VeskBuddyContactPrivate *contactData = contact(buddy))
        return contactData->parent;
    if (VeskBuddyCustomPrivate *customData = custom(buddy))
        return customData->parent;
    return VeskBuddy();
}

void VeskBuddyTree::setParent(const VeskBuddy &buddy, const VeskBuddy &parent)
{
    if (VeskBuddyContactPrivate *contactData = contact(buddy))
        contactData->parent = parent;
    else if (VeskBuddyCustomPrivate *customData = custom(buddy))
        customData->parent = parent;
}

// The link itself is cleared only by a group's removeBuddy; a meta-contact leaves it for the
// caller to overwrite.
void VeskBuddyTree::leaveParent(const VeskBuddy &buddy)
{
    const VeskBuddy parent = parentOf(buddy);
    if (parent.getType() == VeskBuddy::Group)
        VeskBuddyGroup(parent).removeBuddy(buddy);
    else if (parent.getType() == VeskBuddy::Meta)
        VeskBuddyMeta(parent).removeBuddy(buddy);
}
