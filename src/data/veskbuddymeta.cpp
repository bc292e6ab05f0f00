/*
 * Meta-contact handle over a record that holds an ordered list of children, an optional current
 * child, an expanded flag and a link to its group. Each method reaches the record through
 * VeskBuddyTree::meta and treats a null record as an invalid meta-contact. addBuddy moves a child
 * here by cutting it from its old parent through VeskBuddyTree::leaveParent, then pointing it at
 * this record. removeBuddy drops the list entries and the current choice but leaves the child's
 * parent link to the caller.
 */
#include "veskbuddymeta.h"

#include "veskbuddy_p.h"

VeskBuddyMeta::VeskBuddyMeta() = default;

VeskBuddyMeta::VeskBuddyMeta(const VeskBuddy &other)
    : VeskBuddy(other, Meta)
{ }

VeskBuddyMeta::~VeskBuddyMeta() = default;

VeskBuddyMeta::VeskBuddyMeta(const QString &name)
    : VeskBuddy(new VeskBuddyMetaPrivate(name, Meta))
{ }

VeskBuddyMetaPrivate *VeskBuddyMeta::data() const
{
    return VeskBuddyTree::meta(*this);
}

bool VeskBuddyMeta::isExpanded() const
{
    const VeskBuddyMetaPrivate *meta = data();
    return meta && meta->expanded;
}

void VeskBuddyMeta::setExpanded(bool expanded)
{
    if (VeskBuddyMetaPrivate *meta = data())
        meta->expanded = expanded;
}

int VeskBuddyMeta::childCount() const
{
    const VeskBuddyMetaPrivate *meta = data();
    return meta ? meta->children.size() : -1;
}

// Every contact whose flag is not Unavailable counts. Example: two online contacts and one
// unavailable give 2.
int VeskBuddyMeta::onlineChildCount() const
{
    const VeskBuddyMetaPrivate *meta = data();
    if (!meta)
        return -1;
    int online = 0;
    for (const VeskBuddy &child : meta->children.list()) {
        if (const VeskBuddyContactPrivate *contact = VeskBuddyTree::contact(child))
            online += contact->presence.getFlag() != VeskPresence::Unavailable;
    }
    return online;
}

// Looks at direct children only; there is nothing nested to search, since addBuddy accepts only
// contacts and custom entries.
bool VeskBuddyMeta::containsContact(const VeskBuddyContact &contact) const
{
    const VeskBuddyMetaPrivate *meta = data();
    return meta && meta->children.contains(contact);
}

QList<VeskBuddy> VeskBuddyMeta::getBuddies() const
{
    const VeskBuddyMetaPrivate *meta = data();
    return meta ? meta->children.list() : QList<VeskBuddy>();
}

VeskBuddyGroup VeskBuddyMeta::getGroup() const
{
    const VeskBuddyMetaPrivate *meta = data();
    return meta ? meta->group : VeskBuddyGroup();
}

void VeskBuddyMeta::setGroup(const VeskBuddyGroup &group)
{
    if (VeskBuddyMetaPrivate *meta = data())
        meta->group = group;
}

// setCurrentBuddy does not check membership, so a stored choice comes back as set. Without one,
// the first child stands in.
VeskBuddy VeskBuddyMeta::getCurrentBuddy() const
{
    const VeskBuddyMetaPrivate *meta = data();
    if (!meta)
        return VeskBuddy();
    if (meta->current.isValid())
        return meta->current;
    return meta->children.value(0);
}

void VeskBuddyMeta::setCurrentBuddy(const VeskBuddy &buddy)
{
    if (VeskBuddyMetaPrivate *meta = data())
        meta->current = buddy;
}

bool VeskBuddyMeta::addBuddy(const VeskBuddy &buddy)
{
    VeskBuddyMetaPrivate *meta = data();
    if (!meta || meta->children.contains(buddy))
        return false;
    if (buddy.getType() != Contact && buddy.getType() != Custom)
        return false;
    // Compared first so that a child still linked here, for instance after removeBuddy, is
    // appended without this record being asked to remove it.
    if (VeskBuddyTree::parentOf(buddy) != *this) {
        VeskBuddyTree::leaveParent(buddy);
        VeskBuddyTree::setParent(buddy, *this);
    }
    meta->children.append(buddy);
    return true;
}

int VeskBuddyMeta::removeBuddy(const VeskBuddy &buddy)
{
    VeskBuddyMetaPrivate *meta = data();
    if (!meta)
        return -1;
    const int removed = meta->children.removeAll(buddy);
    // A current contact that is no longer a member would keep it and this record alive
    // through its parent link, and would stand for a person it no longer belongs to.
    if (removed > 0 && meta->current == buddy)
        meta->current = VeskBuddy();
    return removed;
}
