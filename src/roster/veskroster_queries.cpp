// The read-only look-ups of VeskRoster.
#include "veskroster.h"

#include "veskroster_p.h"

#include "veskbuddycontact.h"
#include "veskbuddyfunctions.h"

// A null account, an account with no table, or an id whose key is not in the table all give a null
// handle. The key comes from normalizedKey, so ids that map to the same key find the same entry.
VeskBuddy VeskRoster::getContactById(const QString &id, VeskAccountConnection *account) const
{
    if (!account)
        return VeskBuddy();
    const auto table = d->accounts.constFind(account);
    if (table == d->accounts.constEnd())
        return VeskBuddy();
    return table->value(VeskRosterPrivate::normalizedKey(account, id));
}

// There is no null check here: a null account is looked up like any other key and finds nothing
// unless a table is stored under it.
bool VeskRoster::contactExists(const QString &id, VeskAccountConnection *account) const
{
    const auto table = d->accounts.constFind(account);
    return table != d->accounts.constEnd() && table->contains(VeskRosterPrivate::normalizedKey(account, id));
}

QList<VeskBuddy> VeskRoster::getBuddiesForAccount(VeskAccountConnection *account) const
{
    // A null account means every account: the tables' entries are joined, in the hash's order.
    if (account)
        return d->accounts.value(account).values();
    QList<VeskBuddy> buddies;
    for (const auto &table : qAsConst(d->accounts))
        buddies += table.values();
    return buddies;
}

namespace {

// The table holds plain handles: ask as a contact so an empty name reads as the id.
QString shownName(const VeskBuddy &buddy)
{
    return buddy.getType() == VeskBuddy::Contact ? VeskBuddyContact(buddy).getDisplay() : buddy.getDisplay();
}

} // namespace

void VeskRosterPrivate::indexDisplay(const VeskBuddy &buddy)
{
    // The handle is added once to the list of the name it shows now; lists of earlier names keep
    // it until a lookup prunes it.
    QList<VeskBuddy> &named = byDisplay[shownName(buddy)];
    if (!named.contains(buddy))
        named.append(buddy);
}

QList<VeskBuddy> VeskRoster::getBuddiesWithDisplayName(const QString &name, VeskAccountConnection *account) const
{
    QList<VeskBuddy> found;
    const auto named = d->byDisplay.find(name);
    if (named == d->byDisplay.end())
        return found;
    QList<VeskBuddy> &entries = *named;
    // The index only advances when the entry stays, because removeAt moves the next entry into
    // place i.
    for (int i = 0; i < entries.size();) {
        const VeskBuddy buddy = entries.at(i);
        VeskAccountConnection *owner = buddyAccount(buddy);
        const auto table = d->accounts.constFind(owner);
        // An entry stays only while it still shows this name and its account's table still maps
        // its key to this very handle; a removed or replaced contact fails the second test.
        const bool current = shownName(buddy) == name && table != d->accounts.constEnd()
            && table->value(VeskRosterPrivate::normalizedKey(owner, buddyId(buddy))) == buddy;
        if (!current) {
            entries.removeAt(i);
            continue;
        }
        if (!account || owner == account)
            found.append(buddy);
        ++i;
    }
    if (entries.isEmpty())
        d->byDisplay.erase(named);
    return found;
}

QList<VeskBuddyMeta> VeskRoster::getMetas() const
{
    return d->metas;
}

QStringList VeskRoster::getGroupsNames() const
{
    return d->groupOrder;
}

QList<VeskBuddyCustom> VeskRoster::getCustomBuddies() const
{
    return d->customs.values();
}

QList<VeskBuddyCustom> VeskRoster::getCustomBuddiesByOwner(const QString &ownerId) const
{
    return d->customs.values(ownerId);
}

bool VeskRoster::isEmpty() const
{
    return d->accounts.isEmpty();
}
