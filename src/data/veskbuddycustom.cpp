/*
 * Implements the handle for plug-in entries in the roster. Each accessor resolves the record
 * through VeskBuddyTree::custom, which is null for an invalid handle or one of another kind, and
 * then falls back to an empty value. Every field except the attributes is set only at
 * construction. The attribute map is shared by all copies, and it can grow even through a const
 * lookup.
 */
#include "veskbuddycustom.h"

#include "veskbuddy_p.h"

VeskBuddyCustom::VeskBuddyCustom() = default;

VeskBuddyCustom::VeskBuddyCustom(const VeskBuddy &other)
    : VeskBuddy(other, Custom)
{ }

VeskBuddyCustom::~VeskBuddyCustom() = default;

VeskBuddyCustom::VeskBuddyCustom(const QString &display, const QString &subType, const QString &ownerId,
                                 const QHash<QString, VeskArg> &attribs, const QString &description,
                                 const QString &presenceIconPath, const QString &avatarPath)
    : VeskBuddy(new VeskBuddyCustomPrivate(display, Custom))
{
    // The base constructor stored a record of kind Custom, so data() is not null here. The
    // attribute map is taken as given, including any null values it holds.
    VeskBuddyCustomPrivate *custom = data();
    custom->subType = subType;
    custom->ownerId = ownerId;
    custom->attributes = attribs;
    custom->description = description;
    custom->presenceIconPath = presenceIconPath;
    custom->avatarPath = avatarPath;
}

VeskBuddyCustomPrivate *VeskBuddyCustom::data() const
{
    return VeskBuddyTree::custom(*this);
}

QString VeskBuddyCustom::getSubType() const
{
    const VeskBuddyCustomPrivate *custom = data();
    return custom ? custom->subType : QString();
}

QString VeskBuddyCustom::getOwnerId() const
{
    const VeskBuddyCustomPrivate *custom = data();
    return custom ? custom->ownerId : QString();
}

QString VeskBuddyCustom::getDescription() const
{
    const VeskBuddyCustomPrivate *custom = data();
    return custom ? custom->description : QString();
}

QString VeskBuddyCustom::getPresenceIconPath() const
{
    const VeskBuddyCustomPrivate *custom = data();
    return custom ? custom->presenceIconPath : QString();
}

QString VeskBuddyCustom::getAvatarPath() const
{
    const VeskBuddyCustomPrivate *custom = data();
    return custom ? custom->avatarPath : QString();
}

VeskBuddy VeskBuddyCustom::getParent() const
{
    const VeskBuddyCustomPrivate *custom = data();
    return custom ? custom->parent : VeskBuddy();
}

VeskArg VeskBuddyCustom::getAttrib(const QString &name) const
{
    // The pointer is non-const even in this const method. The insertion below therefore changes
    // the shared record, and every copy then lists the name.
    VeskBuddyCustomPrivate *custom = data();
    if (!custom)
        return VeskArg();
    // An absent name is entered with a null value.
    const auto found = custom->attributes.constFind(name);
    // A name that is already present returns its stored value, even a null one, and is not entered
    // a second time.
    if (found != custom->attributes.constEnd())
        return found.value();
    custom->attributes.insert(name, VeskArg());
    return VeskArg();
}

QHash<QString, VeskArg> VeskBuddyCustom::getAttribs() const
{
    const VeskBuddyCustomPrivate *custom = data();
    return custom ? custom->attributes : QHash<QString, VeskArg>();
}

void VeskBuddyCustom::setAttrib(const QString &name, const VeskArg &value)
{
    // A stored argument refuses a value of another type, so the entry is replaced, not assigned.
    if (VeskBuddyCustomPrivate *custom = data()) {
        custom->attributes.remove(name);
        // The map keeps the new value's type whatever the old entry held: a String entry can
        // become an Int.
        custom->attributes.insert(name, value);
    }
}

void VeskBuddyCustom::setAttribs(const QHash<QString, VeskArg> &attribs)
{
    // Replaces the whole map, dropping any names entered earlier by getAttrib.
    if (VeskBuddyCustomPrivate *custom = data())
        custom->attributes = attribs;
}

void VeskBuddyCustom::removeAttrib(const QString &name)
{
    // Removing a name that is absent does nothing. A later getAttrib of that name enters it again
    // with a null value.
    if (VeskBuddyCustomPrivate *custom = data())
        custom->attributes.remove(name);
}
