/*
 * Minimal factories and mutators that let the data tests build presences, buddy resources, roster
 * items and plug-in callbacks without the higher libraries. VeskProtocol and VeskRoster hold no
 * state: each static method passes its arguments, sometimes reordered or filled with fixed values,
 * to a constructor or member of the data types. VeskPlugin keeps every argument list given to
 * record, and StandardPresences holds four presence types that presences can point at.
 */
#pragma once

// The classes that create presences, resources and roster items live in higher libraries
// that these tests do not link. Stand-ins of the same names reach the doors those classes
// are given; nothing else here knows about them.

#include "veskdata.h"

#include <QList>

// A receiver of plug-in actions that records each call.
class VeskPlugin
{
public:
    // The stored entry is a value copy taken before "seen" is appended, so it lacks that element,
    // while the caller's list gains it; a test can thus see both that the call happened and that
    // edits made through the reference reach the caller.
    void record(QList<VeskArg> &args)
    {
        calls.append(args);
        args.append(VeskArg("seen"));
    }
    // Does nothing; a second member with the same signature as record.
    void other(QList<VeskArg> &) { }

    // One entry per record call, in call order.
    QList<QList<VeskArg>> calls;
};

class VeskProtocol
{
public:
    static VeskPresence presence(VeskPresenceType *type, const QString &description = QString())
    {
        return VeskPresence(type, description);
    }
    // Allocates a new type on every call, so equal names still give distinct pointers.
    static VeskBuddyResourceType *resourceType(const QString &name, const QString &icon)
    {
        return new VeskBuddyResourceType(name, icon);
    }
    static VeskBuddyResource resource(VeskBuddyResourceType *type, const VeskPresence &presence)
    {
        return VeskBuddyResource(type, presence);
    }
};

// The standard presence types as the protocol base registers them.
struct StandardPresences
{
    // Presences built from these keep their addresses, so an instance must outlive them; the tests
    // declare it static for that reason.
    VeskPresenceType available {"Available", "available", "a.png", 10, VeskPresence::Available};
    VeskPresenceType away {"Away", "away", "b.png", 5, VeskPresence::Away};
    VeskPresenceType invisible {"Invisible", "invisible", "i.png", 1, VeskPresence::Invisible};
    VeskPresenceType unavailable {"Unavailable", "unavailable", "u.png", 0, VeskPresence::Unavailable};
};

// The roster model is the one maker of roster items and the keeper of the tree.
class VeskRoster
{
public:
    static VeskBuddyGroup group(const QString &name) { return VeskBuddyGroup(name); }
    static VeskBuddyMeta meta(const QString &name) { return VeskBuddyMeta(name); }
    static VeskBuddyContact contact(const QString &id, const QString &display = QString(),
                                    const VeskPresence &presence = VeskPresence(),
                                    VeskAccountConnection *account = nullptr,
                                    const VeskSubscriptionType &subscription = VeskSubscriptionType())
    {
        // The constructor takes the account first, while this helper puts it after the presence so
        // most calls can leave it out.
        return VeskBuddyContact(account, id, display, presence, subscription);
    }
    static VeskBuddyTemporary temporary(const QString &id, const VeskBuddyGroup &group = VeskBuddyGroup(),
                                        const VeskPresence &presence = VeskPresence(),
                                        VeskAccountConnection *account = nullptr)
    {
        // Reordered for the constructor: account, id, presence, then group.
        return VeskBuddyTemporary(account, id, presence, group);
    }
    static VeskBuddyCustom custom(const QString &display, const QHash<QString, VeskArg> &attribs = {})
    {
        // Only the display text and attributes vary; every other constructor argument is a fixed
        // string, so tests need not supply them.
        return VeskBuddyCustom(display, "phone", "owner.plugin", attribs, "description", "icon.png", "avatar.png");
    }

    // Each mutator below takes the item by value and returns whatever the item's own method
    // returns, such as the bool from addBuddy or the int from removeBuddy.
    static bool addToGroup(VeskBuddyGroup group, const VeskBuddy &buddy) { return group.addBuddy(buddy); }
    static int removeFromGroup(VeskBuddyGroup group, const VeskBuddy &buddy) { return group.removeBuddy(buddy); }
    static VeskBuddy removeAt(VeskBuddyGroup group, int index) { return group.removeAt(index); }
    static VeskBuddyMeta addMeta(VeskBuddyGroup group, const QString &name) { return group.addMeta(name); }
    static bool addToMeta(VeskBuddyMeta meta, const VeskBuddy &buddy) { return meta.addBuddy(buddy); }
    static int removeFromMeta(VeskBuddyMeta meta, const VeskBuddy &buddy) { return meta.removeBuddy(buddy); }
    static void setCurrent(VeskBuddyMeta meta, const VeskBuddy &buddy) { meta.setCurrentBuddy(buddy); }
    static void setExpanded(VeskBuddyGroup group, bool expanded) { group.setExpanded(expanded); }
    static void setPresence(VeskBuddyContact contact, const VeskPresence &presence) { contact.setPresence(presence); }
    static void setResources(VeskBuddyContact contact, const QList<VeskBuddyResource> &resources)
    {
        contact.setResources(resources);
    }
    static void setAvatars(VeskBuddyContact contact, const QString &local, const QString &server)
    {
        contact.setLocalAvatarPath(local);
        contact.setServerAvatarPath(server);
    }
    static void setDisplay(VeskBuddy buddy, const QString &display) { buddy.setDisplay(display); }
    static void setTags(VeskBuddyContact contact, const QStringList &tags) { contact.setTags(tags); }
};
