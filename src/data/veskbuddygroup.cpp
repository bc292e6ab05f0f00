/*
 * Roster-group handle whose record keeps its children in one ordered list and indexes by name only
 * the meta-contacts it creates in addMeta. Adding a child sets that child's link back to the
 * group: the group field of a meta-contact or temporary contact, or the parent of a contact or
 * custom entry. A contact's link may first be cut from its old parent by
 * VeskBuddyTree::leaveParent, which calls removeBuddy on another group or a meta-contact.
 * removeBuddy cuts the link again; removeAt does not.
 */
#include "veskbuddygroup.h"

#include "veskbuddy_p.h"

VeskBuddyGroup::VeskBuddyGroup() = default;

VeskBuddyGroup::VeskBuddyGroup(const VeskBuddy &other)
    : VeskBuddy(other, Group)
{ }

VeskBuddyGroup::~VeskBuddyGroup() = default;

VeskBuddyGroup::VeskBuddyGroup(const QString &name)
    : VeskBuddy(new VeskBuddyGroupPrivate(name, Group))
{ }

// Every method below treats a null record from VeskBuddyTree::group as an invalid group and
// answers false, -1 or an invalid handle, or does nothing.
VeskBuddyGroupPrivate *VeskBuddyGroup::data() const
{
    return VeskBuddyTree::group(*this);
}

bool VeskBuddyGroup::isExpanded() const
{
    const VeskBuddyGroupPrivate *group = data();
    return group && group->expanded;
}

void VeskBuddyGroup::setExpanded(bool expanded)
{
    if (VeskBuddyGroupPrivate *group = data())
        group->expanded = expanded;
}

// Counts direct children only, so a meta-contact holding three contacts adds one.
int VeskBuddyGroup::childCount() const
{
    const VeskBuddyGroupPrivate *group = data();
    return group ? group->children.size() : -1;
}

// Example: an online contact, an unavailable contact and a meta-contact with two online contacts
// give 1 + 0 + 1 = 2.
int VeskBuddyGroup::onlineChildCount() const
{
    const VeskBuddyGroupPrivate *group = data();
    if (!group)
        return -1;
    int online = 0;
    for (const VeskBuddy &child : group->children.list()) {
        if (const VeskBuddyContactPrivate *contact = VeskBuddyTree::contact(child))
            online += contact->presence.getFlag() != VeskPresence::Unavailable;
        else if (child.getType() == Meta)
            online += VeskBuddyMeta(child).onlineChildCount() > 0;
    }
    return online;
}

bool VeskBuddyGroup::containsBuddy(const VeskBuddy &buddy) const
{
    const VeskBuddyGroupPrivate *group = data();
    return group && group->children.contains(buddy);
}

// Checks the direct children first, then one level down inside each child meta-contact.
bool VeskBuddyGroup::containsContact(const VeskBuddyContact &contact) const
{
    const VeskBuddyGroupPrivate *group = data();
    if (!group)
        return false;
    if (group->children.contains(contact))
        return true;
    for (const VeskBuddy &child : group->children.list()) {
        if (child.getType() == Meta && VeskBuddyMeta(child).containsContact(contact))
            return true;
    }
    return false;
}

// Finds only names entered by addMeta; a meta-contact placed here through addBuddy is not indexed.
bool VeskBuddyGroup::containsMeta(const QString &name) const
{
    const VeskBuddyGroupPrivate *group = data();
    return group && group->metaIndex.contains(name);
}

VeskBuddy VeskBuddyGroup::buddyAt(int index) const
{
    const VeskBuddyGroupPrivate *group = data();
    return group ? group->children.value(index) : VeskBuddy();
}

bool VeskBuddyGroup::addBuddy(const VeskBuddy &buddy)
{
    VeskBuddyGroupPrivate *group = data();
    if (!group || !buddy.isValid() || group->children.contains(buddy))
        return false;
    switch (buddy.getType()) {
    case Meta:
        // A meta-contact placed here keeps its entries in the group it came from.
        VeskBuddyTree::meta(buddy)->group = *this;
        break;
    case Contact:
    case Custom:
        // Compared first because after removeAt a contact can still point here while missing from
        // the list; it is then appended again without this group being asked to remove it.
        if (VeskBuddyTree::parentOf(buddy) != *this) {
            // leaveParent reads the current parent, so it has to run before setParent overwrites
            // that link.
            VeskBuddyTree::leaveParent(buddy);
            VeskBuddyTree::setParent(buddy, *this);
        }
        break;
    case Temporary:
        VeskBuddyTree::temporary(buddy)->group = *this;
        break;
    default:
        return false;
    }
    group->children.append(buddy);
    return true;
}

// Each kind's link is cleared only if it points at this group, so a child that has already moved
// keeps its new link. The list entries are removed whatever the link said.
int VeskBuddyGroup::removeBuddy(const VeskBuddy &buddy)
{
    VeskBuddyGroupPrivate *group = data();
    if (!group)
        return -1;
    // Cutting the link back is what lets the two records go: each holds the other.
    if (VeskBuddyMetaPrivate *meta = VeskBuddyTree::meta(buddy)) {
        if (meta->group == *this) {
            meta->group = VeskBuddyGroup();
            // The index is keyed by name, so entries are matched by value. Dropping them lets a
            // later addMeta under that name build a fresh record.
            for (auto it = group->metaIndex.begin(); it != group->metaIndex.end();) {
                if (it.value() == buddy)
                    it = group->metaIndex.erase(it);
                else
                    ++it;
            }
        }
    } else if (VeskBuddyTemporaryPrivate *temporary = VeskBuddyTree::temporary(buddy)) {
        if (temporary->group == *this)
            temporary->group = VeskBuddyGroup();
    } else if (VeskBuddyTree::parentOf(buddy) == *this) {
        VeskBuddyTree::setParent(buddy, VeskBuddy());
    }
    return group->children.removeAll(buddy);
}

// Touches only the list: a meta-contact taken out this way stays in metaIndex, and addMeta under
// its name returns it without appending it again.
VeskBuddy VeskBuddyGroup::removeAt(int index)
{
    VeskBuddyGroupPrivate *group = data();
    if (!group || index < 0 || index >= group->children.size())
        return VeskBuddy();
    return group->children.takeAt(index);
}

VeskBuddyMeta VeskBuddyGroup::addMeta(const QString &name)
{
    VeskBuddyGroupPrivate *group = data();
    if (!group)
        return VeskBuddyMeta();
    const auto existing = group->metaIndex.constFind(name);
    if (existing != group->metaIndex.constEnd())
        return existing.value();
    VeskBuddyMeta meta(name);
    // The link is set before the record is indexed and appended, so getGroup on the returned
    // handle already answers this group.
    VeskBuddyTree::meta(meta)->group = *this;
    // Keyed by the record's own copy of the name.
    group->metaIndex.insert(meta.getDisplay(), meta);
    group->children.append(meta);
    return meta;
}
