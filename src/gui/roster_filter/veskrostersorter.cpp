/*
 * Implements the criteria a sorter chain is built from. Each lessThan returns a sign: positive
 * when first belongs after second in the ascending sense, negative for the reverse, and zero for a
 * tie left to the next sorter. The presence-based criteria read a Standing worked out from the
 * entry's type, and answer zero unless both entries are meta, contact or temporary.
 */
#include "veskrostersorter.h"

#include "veskbuddycontact.h"
#include "veskbuddymeta.h"
#include "veskbuddytemporary.h"
#include "veskrostersortersmanager.h"

namespace {

bool personLike(const VeskBuddy &buddy)
{
    const VeskBuddy::Type type = buddy.getType();
    return type == VeskBuddy::Meta || type == VeskBuddy::Contact || type == VeskBuddy::Temporary;
}

struct Standing
{
    VeskPresence presence;
    unsigned int subscription = 0;
    bool meta = false;
};

// Temporary entries carry no subscription, so theirs stays 0. A meta entry takes the presence of
// its current buddy and is marked, so that subscriptions are not compared for it.
Standing standingOf(const VeskBuddy &buddy)
{
    Standing standing;
    switch (buddy.getType()) {
    case VeskBuddy::Contact: {
        const VeskBuddyContact contact(buddy);
        standing.presence = contact.getPresence();
        standing.subscription = contact.getSubscription().getPriority();
        break;
    }
    case VeskBuddy::Temporary:
        standing.presence = VeskBuddyTemporary(buddy).getPresence();
        break;
    case VeskBuddy::Meta:
        standing.presence = VeskBuddyContact(VeskBuddyMeta(buddy).getCurrentBuddy()).getPresence();
        standing.meta = true;
        break;
    default:
        break;
    }
    return standing;
}

// Only the sign of second minus first is returned. Both values widen to qint64 before the
// subtraction, so an unsigned subscription priority cannot wrap: difference(2, 5) is -1, not a
// huge positive value.
int difference(qint64 second, qint64 first)
{
    const qint64 result = second - first;
    return result > 0 ? 1 : (result < 0 ? -1 : 0);
}

} // namespace

VeskRosterSorter::VeskRosterSorter() = default;

VeskRosterSorter::~VeskRosterSorter() = default;

int VeskRosterSorterByName::lessThan(const VeskBuddy &first, const VeskBuddy &second) const
{
    const VeskRosterSortersManager *manager = VeskRosterSortersManager::getInstance();
    // Both names are lowered first, so "anna" and "Anna" compare equal and fall through to the
    // next sorter.
    return QString::localeAwareCompare(manager->getDisplay(first).toLower(), manager->getDisplay(second).toLower());
}

int VeskRosterSorterByPresence::lessThan(const VeskBuddy &first, const VeskBuddy &second) const
{
    if (!personLike(first) || !personLike(second))
        return 0;
    const Standing a = standingOf(first);
    const Standing b = standingOf(second);
    const bool aOffline = a.presence.getFlag() == VeskPresence::Unavailable;
    const bool bOffline = b.presence.getFlag() == VeskPresence::Unavailable;
    if (aOffline && !bOffline)
        return 1;
    if (!aOffline && bOffline)
        return -1;
    // When both have the same availability, a higher subscription priority on second gives a
    // positive answer, so the higher one comes first; if either side is a meta entry, this sorter
    // gives no answer.
    if (!a.meta && !b.meta)
        return difference(b.subscription, a.subscription);
    return 0;
}

int VeskRosterSorterByPresencePriority::lessThan(const VeskBuddy &first, const VeskBuddy &second) const
{
    if (!personLike(first) || !personLike(second))
        return 0;
    return difference(standingOf(second).presence.getPriority(), standingOf(first).presence.getPriority());
}

static int chatsCount(const VeskBuddy &buddy)
{
    if (buddy.getType() != VeskBuddy::Contact)
        return 0;
    const VeskArg count = VeskBuddyContact(buddy).getAttrib(QStringLiteral("chats_count"));
    return count.getType() == VeskArg::Int ? count.toInt() : 0;
}

int VeskRosterSorterByChatsCount::lessThan(const VeskBuddy &first, const VeskBuddy &second) const
{
    return difference(chatsCount(second), chatsCount(first));
}
