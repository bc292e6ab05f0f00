/*
 * Builds a subscription type from its display name, id, priority and icon, stored as given.
 */
#include "vesksubscriptiontype.h"

VeskSubscriptionType::VeskSubscriptionType(const QString &display, const QString &id, unsigned int priority,
                                           const QString &icon)
    : m_display(display)
    , m_id(id)
    , m_priority(priority)
    , m_icon(icon)
{ }
