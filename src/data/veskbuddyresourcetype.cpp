/*
 * Holds the name and icon that every resource of this kind reads through VeskBuddyResource.
 */
#include "veskbuddyresourcetype.h"

VeskBuddyResourceType::VeskBuddyResourceType(const QString &name, const QString &icon)
    : name(name)
    , icon(icon)
{ }
