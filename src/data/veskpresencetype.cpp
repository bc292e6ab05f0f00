/*
 * Stores the presence type's display, id, icon, priority and flag as given.
 */
#include "veskpresencetype.h"

VeskPresenceType::VeskPresenceType(const QString &display, const QString &id, const QString &icon,
                                   unsigned int priority, VeskPresence::Flag flag)
    : display(display)
    , id(id)
    , icon(icon)
    , priority(priority)
    , flag(flag)
{ }
