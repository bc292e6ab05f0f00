/*
 * Provides free functions that answer questions about any roster handle by switching on its kind.
 * Most of them first resolve a meta-contact to the contact it currently stands for, so a
 * meta-contact reports that contact's account, id, presence and avatar. Display and parent lookups
 * use the handle as given. Kinds without the asked value give an empty result.
 */
#include "veskbuddyfunctions.h"

#include "veskbuddy_p.h"

namespace {

// A meta-contact stands for its current contact. Only the roster sets that contact; a
// meta-contact named as its own current one must not hang every caller, hence the bound.
VeskBuddy standIn(VeskBuddy buddy)
{
    // A meta-contact whose current item is invalid ends the loop with an invalid handle. A chain
    // of eight meta-contacts in a row also yields an invalid handle, as does a cycle of any
    // length.
    for (int depth = 0; buddy.getType() == VeskBuddy::Meta; ++depth) {
        if (depth == 8)
            return VeskBuddy();
        buddy = VeskBuddyMeta(buddy).getCurrentBuddy();
    }
    return buddy;
}

} // namespace

VeskAccountConnection *buddyAccount(const VeskBuddy &buddy)
{
    // Only contacts and temporary items carry an account. Groups, custom entries and a
    // meta-contact without a current contact give null.
    const VeskBuddy item = standIn(buddy);
    switch (item.getType()) {
    case VeskBuddy::Contact:
        return VeskBuddyContact(item).getAccount();
    case VeskBuddy::Temporary:
        return VeskBuddyTemporary(item).getAccount();
    default:
        return nullptr;
    }
}

QString buddyId(const VeskBuddy &buddy)
{
    const VeskBuddy item = standIn(buddy);
    switch (item.getType()) {
    // Groups and custom entries have no id of their own, so their display name serves as one.
    case VeskBuddy::Group:
    case VeskBuddy::Custom:
        return item.getDisplay();
    case VeskBuddy::Contact:
        return VeskBuddyContact(item).getId();
    case VeskBuddy::Temporary:
        return VeskBuddyTemporary(item).getId();
    default:
        return QString();
    }
}

QString buddyDisplay(const VeskBuddy &buddy)
{
    // A plain VeskBuddy copy dispatches to the base getDisplay, so a contact is converted first to
    // get the fallback to its id. A meta-contact is not resolved here and shows its own name.
    if (buddy.getType() == VeskBuddy::Contact)
        return VeskBuddyContact(buddy).getDisplay();
    return buddy.getDisplay();
}

VeskPresence buddyPresence(const VeskBuddy &buddy)
{
    const VeskBuddy item = standIn(buddy);
    switch (item.getType()) {
    case VeskBuddy::Contact:
        return VeskBuddyContact(item).getPresence();
    case VeskBuddy::Temporary:
        return VeskBuddyTemporary(item).getPresence();
    default:
        return VeskPresence();
    }
}

QString buddyAvatarPath(const VeskBuddy &buddy)
{
    const VeskBuddy item = standIn(buddy);
    return item.getType() == VeskBuddy::Contact ? VeskBuddyContact(item).getAvatarPath() : QString();
}

VeskBuddy buddyParent(const VeskBuddy &buddy)
{
    // The handle is not resolved here: a meta-contact gives its own group, and a contact gives the
    // group or meta-contact that holds it.
    switch (buddy.getType()) {
    case VeskBuddy::Meta:
        return VeskBuddyMeta(buddy).getGroup();
    case VeskBuddy::Contact:
        return VeskBuddyContact(buddy).getParent();
    case VeskBuddy::Temporary:
        return VeskBuddyTemporary(buddy).getGroup();
    default:
        return VeskBuddy();
    }
}

VeskBuddy buddyGroup(const VeskBuddy &buddy)
{
    const VeskBuddy parent = buddyParent(buddy);
    if (parent.getType() == VeskBuddy::Group)
        return parent;
    // A contact inside a meta-contact reaches its group one level further up. Custom entries and
    // groups give an invalid handle.
    if (parent.getType() == VeskBuddy::Meta)
        return VeskBuddyMeta(parent).getGroup();
    return VeskBuddy();
}
