/*
 * Implements the shared handle behind every roster item, whose record is shared by copies and may
 * be absent. Each accessor checks for a missing record and falls back to an empty value. Setters
 * write the record in place, so every copy sees the change.
 */
#include "veskbuddy.h"

#include "veskbuddy_p.h"

VeskBuddy::VeskBuddy() = default;

VeskBuddy::VeskBuddy(const VeskBuddy &other) = default;

VeskBuddy &VeskBuddy::operator=(const VeskBuddy &other)
{
    if (d != other.d)
        d = other.d;
    return *this;
}

VeskBuddy::~VeskBuddy() = default;

VeskBuddy::VeskBuddy(const QString &display, Type type)
    : d(new VeskBuddyPrivate(display, type))
{ }

VeskBuddy::VeskBuddy(VeskBuddyPrivate *record)
    : d(record)
{ }

VeskBuddy::VeskBuddy(const VeskBuddy &other, Type type)
{
    // A missing record or a record of another kind leaves d null, so the handle stays invalid.
    if (other.d && other.d->type == type)
        d = other.d;
}

bool VeskBuddy::isValid() const
{
    return d;
}

QString VeskBuddy::getDisplay() const
{
    return d ? d->display : QString();
}

VeskBuddy::Type VeskBuddy::getType() const
{
    return d ? d->type : Invalid;
}

int VeskBuddy::unreadMessages() const
{
    return d ? d->unread : 0;
}

void VeskBuddy::setUnreadMessages(int count)
{
    // Writes into the shared record, so every handle of this item sees the new count. An invalid
    // handle ignores the call.
    if (d)
        d->unread = count;
}

void VeskBuddy::setDisplay(const QString &display)
{
    if (d)
        d->display = display;
}

uint qHash(const VeskBuddy &buddy, uint seed)
{
    // Only the record's address counts, so two handles of one item with different display names
    // still hash alike.
    return static_cast<uint>(reinterpret_cast<quintptr>(buddy.d.data())) ^ seed;
}
