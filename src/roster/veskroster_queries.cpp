// The read-only look-ups of VeskRoster.
#include "veskroster.h"

#include "veskroster_p.h"

VeskBuddy VeskRoster::getContactById(const QString &id, VeskAccountConnection *account) const
{
    if (!account)
        return VeskBuddy();
    const auto table = d->accounts.constFind(account);
    if (table == d->accounts.constEnd())
        return VeskBuddy();
    return table->value(VeskRosterPrivate::normalizedKey(account, id));
}

bool VeskRoster::contactExists(const QString &id, VeskAccountConnection *account) const
{
    const auto table = d->accounts.constFind(account);
    return table != d->accounts.constEnd() && table->contains(VeskRosterPrivate::normalizedKey(account, id));
}

QList<VeskBuddy> VeskRoster::getBuddiesForAccount(VeskAccountConnection *account) const
{
    if (account)
        return d->accounts.value(account).values();
    QList<VeskBuddy> buddies;
    for (const auto &table : qAsConst(d->accounts))
        buddies += table.values();
    return buddies;
}

QList<VeskBuddy> VeskRoster::getBuddiesWithDisplayName(const QString &name, VeskAccountConnection *account) const
{
    QList<VeskBuddy> found;
    const auto collect = [&](const QHash<QString, VeskBuddy> &table) {
        for (const VeskBuddy &buddy : table) {
            // The table holds plain handles: ask as a contact so an empty name reads as the id.
            const QString shown =
                buddy.getType() == VeskBuddy::Contact ? VeskBuddyContact(buddy).getDisplay() : buddy.getDisplay();
            if (shown == name)
                found.append(buddy);
        }
    };
    if (account) {
        collect(d->accounts.value(account));
    } else {
        for (const auto &table : qAsConst(d->accounts))
            collect(table);
    }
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
