/*
 * Implements the contact handle. Each accessor first resolves the record through
 * VeskBuddyTree::contact, which yields null when the handle is invalid or of another kind. Reads
 * on such a handle then return empty values, and writes do nothing. All copies share one record,
 * so a setter called through any copy is seen through every other. The protected setters are how
 * presence, resources, avatars and tags change after construction.
 */
#include "veskbuddycontact.h"

#include "veskbuddy_p.h"

VeskBuddyContact::VeskBuddyContact() = default;

VeskBuddyContact::VeskBuddyContact(const VeskBuddy &other)
    : VeskBuddy(other, Contact)
{ }

VeskBuddyContact::~VeskBuddyContact() = default;

VeskBuddyContact::VeskBuddyContact(VeskAccountConnection *account, const QString &id, const QString &display,
                                   const VeskPresence &presence, const VeskSubscriptionType &subscription)
    : VeskBuddy(new VeskBuddyContactPrivate(display, Contact))
{
    // The base constructor has already stored a record of kind Contact, so data() finds it here
    // and is never null. The display name went to the base record, and the other values are filled
    // in afterwards.
    VeskBuddyContactPrivate *contact = data();
    contact->account = account;
    contact->id = id;
    contact->presence = presence;
    contact->subscription = subscription;
}

VeskBuddyContactPrivate *VeskBuddyContact::data() const
{
    // Both the null check and the kind check happen in VeskBuddyTree::contact, so a handle built
    // from a group reaches no record at all.
    return VeskBuddyTree::contact(*this);
}

QString VeskBuddyContact::getId() const
{
    const VeskBuddyContactPrivate *contact = data();
    return contact ? contact->id : QString();
}

VeskAccountConnection *VeskBuddyContact::getAccount() const
{
    const VeskBuddyContactPrivate *contact = data();
    return contact ? contact->account : nullptr;
}

VeskBuddy VeskBuddyContact::getParent() const
{
    const VeskBuddyContactPrivate *contact = data();
    return contact ? contact->parent : VeskBuddy();
}

QString VeskBuddyContact::getDisplay() const
{
    const VeskBuddyContactPrivate *contact = data();
    if (!contact)
        return QString();
    // A contact made with an empty display name and the id "a@b" shows as "a@b". A non-empty name
    // always wins over the id.
    return contact->display.isEmpty() ? contact->id : contact->display;
}

VeskPresence VeskBuddyContact::getPresence() const
{
    const VeskBuddyContactPrivate *contact = data();
    return contact ? contact->presence : VeskPresence();
}

void VeskBuddyContact::setPresence(const VeskPresence &presence)
{
    // Writes into the shared record, so every handle of this contact sees the new presence at
    // once.
    if (VeskBuddyContactPrivate *contact = data())
        contact->presence = presence;
}

VeskSubscriptionType VeskBuddyContact::getSubscription() const
{
    const VeskBuddyContactPrivate *contact = data();
    return contact ? contact->subscription : VeskSubscriptionType();
}

void VeskBuddyContact::setSubscription(const VeskSubscriptionType &subscription)
{
    // Changes the subscription in place. This also changes what getPresenceIcon returns whenever
    // the new subscription has an icon.
    if (VeskBuddyContactPrivate *contact = data())
        contact->subscription = subscription;
}

QString VeskBuddyContact::getPresenceIcon() const
{
    const VeskBuddyContactPrivate *contact = data();
    if (!contact)
        return QString();
    const QString icon = contact->subscription.getIcon();
    // An empty subscription icon falls through to the presence icon. Any non-empty subscription
    // icon hides the presence icon entirely.
    return icon.isEmpty() ? contact->presence.getIcon() : icon;
}

QString VeskBuddyContact::getAvatarPath() const
{
    const VeskBuddyContactPrivate *contact = data();
    if (!contact)
        return QString();
    // A local avatar that is set hides the server avatar. Clearing the local path makes the server
    // path show again.
    return contact->localAvatarPath.isEmpty() ? contact->serverAvatarPath : contact->localAvatarPath;
}

QString VeskBuddyContact::getLocalAvatarPath() const
{
    const VeskBuddyContactPrivate *contact = data();
    return contact ? contact->localAvatarPath : QString();
}

void VeskBuddyContact::setLocalAvatarPath(const QString &path)
{
    if (VeskBuddyContactPrivate *contact = data())
        contact->localAvatarPath = path;
}

QString VeskBuddyContact::getServerAvatarPath() const
{
    const VeskBuddyContactPrivate *contact = data();
    return contact ? contact->serverAvatarPath : QString();
}

void VeskBuddyContact::setServerAvatarPath(const QString &path)
{
    if (VeskBuddyContactPrivate *contact = data())
        contact->serverAvatarPath = path;
}

QList<VeskBuddyResource> VeskBuddyContact::getResources() const
{
    const VeskBuddyContactPrivate *contact = data();
    return contact ? contact->resources : QList<VeskBuddyResource>();
}

void VeskBuddyContact::setResources(const QList<VeskBuddyResource> &resources)
{
    // Replaces the whole list. getActiveResource scans this list on each call, so the choice
    // follows the new list at once.
    if (VeskBuddyContactPrivate *contact = data())
        contact->resources = resources;
}

VeskBuddyResource VeskBuddyContact::getActiveResource() const
{
    VeskBuddyResource active;
    if (const VeskBuddyContactPrivate *contact = data()) {
        for (const VeskBuddyResource &resource : contact->resources) {
            // The strict comparison keeps the earlier of two resources with equal priority: with
            // priorities 5, 7, 7 the first 7 is returned. A resource must also beat the priority
            // of a default-constructed resource to be chosen.
            if (resource.getPriority() > active.getPriority())
                active = resource;
        }
    }
    return active;
}

QStringList VeskBuddyContact::getTags() const
{
    const VeskBuddyContactPrivate *contact = data();
    return contact ? contact->tags : QStringList();
}

void VeskBuddyContact::setTags(const QStringList &tags)
{
    if (VeskBuddyContactPrivate *contact = data())
        contact->tags = tags;
}

QList<VeskField> VeskBuddyContact::getExtraInfo() const
{
    const VeskBuddyContactPrivate *contact = data();
    return contact ? contact->extraInfo : QList<VeskField>();
}

void VeskBuddyContact::setFieldValues(const QList<VeskField> &fields)
{
    // Replaces the extra fields wholesale, and getExtraInfo returns exactly this list.
    if (VeskBuddyContactPrivate *contact = data())
        contact->extraInfo = fields;
}

VeskArg VeskBuddyContact::getAttrib(const QString &name) const
{
    const VeskBuddyContactPrivate *contact = data();
    // QHash::value gives a default-constructed, null argument for a missing name. An invalid
    // handle gives the same null argument.
    return contact ? contact->attributes.value(name) : VeskArg();
}

QHash<QString, VeskArg> VeskBuddyContact::getAttribs() const
{
    const VeskBuddyContactPrivate *contact = data();
    return contact ? contact->attributes : QHash<QString, VeskArg>();
}

void VeskBuddyContact::setAttrib(const QString &name, const VeskArg &value)
{
    // A stored argument refuses a value of another type, so the entry is replaced, not assigned.
    if (VeskBuddyContactPrivate *contact = data()) {
        contact->attributes.remove(name);
        contact->attributes.insert(name, value);
    }
}

void VeskBuddyContact::setAttribs(const QHash<QString, VeskArg> &attribs)
{
    // Replaces the whole map, so any name missing from attribs is gone afterwards.
    if (VeskBuddyContactPrivate *contact = data())
        contact->attributes = attribs;
}

void VeskBuddyContact::removeAttrib(const QString &name)
{
    // Removing a name that is absent leaves the map unchanged.
    if (VeskBuddyContactPrivate *contact = data())
        contact->attributes.remove(name);
}
