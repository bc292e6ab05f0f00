/*
 * Stores an event kind's id, label, icon and description as given.
 */
#include "vesknotification.h"

VeskNotification::VeskNotification(const QString &id, const QString &label, const QString &icon,
                                   const QString &description)
    : id(id)
    , label(label)
    , icon(icon)
    , description(description)
{ }
