/*
 * Temporary-contact handle over a record holding an account, id, presence, resources and group.
 * Getters reach the record through VeskBuddyTree::temporary and fall back to an empty value for an
 * invalid handle, where the setters do nothing. The group is only recorded here;
 * VeskBuddyGroup::addBuddy and removeBuddy set and clear it.
 */
#include "veskbuddytemporary.h"

#include "veskbuddy_p.h"

VeskBuddyTemporary::VeskBuddyTemporary() = default;

VeskBuddyTemporary::VeskBuddyTemporary(const VeskBuddy &other)
    : VeskBuddy(other, Temporary)
{ }

VeskBuddyTemporary::~VeskBuddyTemporary() = default;

// The id goes to the record's constructor and is also written to the id field, because getId reads
// that field.
VeskBuddyTemporary::VeskBuddyTemporary(VeskAccountConnection *account, const QString &id, const VeskPresence &presence,
                                       const VeskBuddyGroup &group)
    : VeskBuddy(new VeskBuddyTemporaryPrivate(id, Temporary))
{
    VeskBuddyTemporaryPrivate *temporary = data();
    temporary->account = account;
    temporary->id = id;
    temporary->presence = presence;
    temporary->group = group;
}

VeskBuddyTemporaryPrivate *VeskBuddyTemporary::data() const
{
    return VeskBuddyTree::temporary(*this);
}

QString VeskBuddyTemporary::getId() const
{
    const VeskBuddyTemporaryPrivate *temporary = data();
    return temporary ? temporary->id : QString();
}

VeskPresence VeskBuddyTemporary::getPresence() const
{
    const VeskBuddyTemporaryPrivate *temporary = data();
    return temporary ? temporary->presence : VeskPresence();
}

void VeskBuddyTemporary::setPresence(const VeskPresence &presence)
{
    if (VeskBuddyTemporaryPrivate *temporary = data())
        temporary->presence = presence;
}

VeskAccountConnection *VeskBuddyTemporary::getAccount() const
{
    const VeskBuddyTemporaryPrivate *temporary = data();
    return temporary ? temporary->account : nullptr;
}

QList<VeskBuddyResource> VeskBuddyTemporary::getResources() const
{
    const VeskBuddyTemporaryPrivate *temporary = data();
    return temporary ? temporary->resources : QList<VeskBuddyResource>();
}

// Replaces the whole list; nothing is merged with the previous resources.
void VeskBuddyTemporary::setResources(const QList<VeskBuddyResource> &resources)
{
    if (VeskBuddyTemporaryPrivate *temporary = data())
        temporary->resources = resources;
}

VeskBuddyGroup VeskBuddyTemporary::getGroup() const
{
    const VeskBuddyTemporaryPrivate *temporary = data();
    return temporary ? temporary->group : VeskBuddyGroup();
}
