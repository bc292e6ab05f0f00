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
    void record(QList<VeskArg> &args)
    {
        calls.append(args);
        args.append(VeskArg("seen"));
    }
    void other(QList<VeskArg> &) { }

    QList<QList<VeskArg>> calls;
};

class VeskProtocol
{
public:
    static VeskPresence presence(VeskPresenceType *type, const QString &description = QString())
    {
        return VeskPresence(type, description);
    }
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
    VeskPresenceType available {"Available", "available", "a.png", 10, VeskPresence::Available};
    VeskPresenceType away {"Away", "away", "b.png", 5, VeskPresence::Away};
    VeskPresenceType invisible {"Invisible", "invisible", "i.png", 1, VeskPresence::Invisible};
    VeskPresenceType unavailable {"Unavailable", "unavailable", "u.png", 0, VeskPresence::Unavailable};
};
