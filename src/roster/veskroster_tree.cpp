// Groups, meta contacts and the upkeep of the tree: moves, renames, removals with the
// clean-up of what they leave empty, the group order and a meta contact's current contact.
#include "veskroster.h"

#include "veskroster_p.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddy_p.h"
#include "veskconstrange.h"
#include "veskprotocol.h"

#include <QSet>

#include <algorithm>

namespace {
// Case-blind order for the group list: "alpha" sorts before "Beta", while a plain comparison puts
// "Beta" first because upper-case letters come before lower-case ones.
bool lessByLowerCase(const QString &left, const QString &right)
{
    return left.toLower() < right.toLower();
}

// A group's table of meta contacts by name. The roster is the one writer of buddy
// records, so it keeps the table right where the group's own operations do not.
QHash<QString, VeskBuddyMeta> *metaTable(const VeskBuddyGroup &group)
{
    VeskBuddyGroupPrivate *record = VeskBuddyTree::group(group);
    // Yields null when the handle has no record, so callers test the pointer before use.
    return record ? &record->metaIndex : nullptr;
}

void dropFromMetaTable(const VeskBuddyGroup &group, const VeskBuddyMeta &meta)
{
    if (QHash<QString, VeskBuddyMeta> *table = metaTable(group)) {
        // Scans every entry, not just the one under the meta's name, since the key it was filed
        // under may differ from its current name.
        for (auto it = table->begin(); it != table->end();) {
            if (it.value() == meta)
                it = table->erase(it);
            else
                ++it;
        }
    }
}
} // namespace

VeskBuddyGroup VeskRoster::addGroup(const QString &name)
{
    // An empty name yields an invalid group; an existing name returns the registered group with no
    // group_added signal.
    if (name.isEmpty())
        return VeskBuddyGroup();
    const auto existing = d->groups.constFind(name);
    if (existing != d->groups.constEnd())
        return existing.value();
    // The tables keep the record's copy of the name, not the caller's text.
    VeskBuddyGroup group(name);
    const QString own = group.getDisplay();
    if (!d->groupOrder.contains(own)) {
        // A user-arranged order keeps its arrangement: new groups go last.
        const bool sorted = d->isGroupOrderSorted();
        d->groupOrder.append(own);
        if (sorted)
            std::stable_sort(d->groupOrder.begin(), d->groupOrder.end(), lessByLowerCase);
    }
    group.setExpanded(!d->closedGroups.contains(own));
    d->groups.insert(own, group);
    emitBuddy(QStringLiteral("group_added"), group);
    return group;
}

VeskBuddyMeta VeskRoster::addMeta(const QString &meta, const QString &group)
{
    // Both names are needed, and addGroup creates the parent when missing. When the group already
    // holds a meta of that name, addMeta's result is returned without meta_added and without a new
    // entry in metas.
    if (meta.isEmpty() || group.isEmpty())
        return VeskBuddyMeta();
    VeskBuddyGroup parent = addGroup(group);
    if (parent.containsMeta(meta))
        return parent.addMeta(meta);
    VeskBuddyMeta created = parent.addMeta(meta);
    // closedMetas holds bare names, so metas of the same name in different groups share their
    // closed state.
    created.setExpanded(!d->closedMetas.contains(meta));
    emitBuddy(QStringLiteral("meta_added"), created);
    d->metas.append(created);
    return created;
}

void VeskRoster::changeGroup(const VeskBuddy &buddy, const QString &group)
{
    // An item is never left outside every group by a move to a nameless one, and one that
    // has left the roster is not put back.
    if (group.isEmpty() || !isInRoster(buddy))
        return;
    // Only a contact tells its protocol, and only a custom item rewrites its owner's file; a meta
    // is just moved. These steps run even when moveToGroup changed nothing, as for a move to the
    // current group.
    switch (buddy.getType()) {
    case VeskBuddy::Contact:
        moveToGroup(buddy, group);
        tellProtocolUpdated(VeskBuddyContact(buddy));
        emitBuddy(QStringLiteral("contact_changed"), buddy);
        break;
    case VeskBuddy::Custom:
        moveToGroup(buddy, group);
        emitBuddy(QStringLiteral("custom_changed"), buddy);
        d->writeCustomBuddies(VeskBuddyCustom(buddy).getOwnerId());
        break;
    case VeskBuddy::Meta:
        moveToGroup(buddy, group);
        break;
    default:
        break;
    }
}

void VeskRoster::moveToGroup(const VeskBuddy &buddy, const QString &group)
{
    if (!isInRoster(buddy))
        return;
    VeskBuddy former;
    switch (buddy.getType()) {
    case VeskBuddy::Contact:
        former = VeskBuddyContact(buddy).getParent();
        break;
    case VeskBuddy::Custom:
        former = VeskBuddyCustom(buddy).getParent();
        break;
    case VeskBuddy::Meta: {
        // The move is refused when another registered group already holds a meta of the same name.
        former = VeskBuddyMeta(buddy).getGroup();
        // A meta contact's name is unique within its group.
        const VeskBuddyGroup existing = d->groups.value(group);
        if (existing != former && existing.containsMeta(buddy.getDisplay()))
            return;
        break;
    }
    default:
        return;
    }
    // addGroup creates a missing target, so a move to a new name makes a new group; a move to the
    // present group stops here with no signals.
    VeskBuddyGroup target = addGroup(group);
    if (!target.isValid() || target == former)
        return;

    // When the buddy leaves a meta that empties, the meta's group is dropped only after the buddy
    // has joined the target: the target may be that same group, and dropping it first would
    // unregister the group the buddy is entering.
    VeskBuddyGroup emptiedMetaGroup;
    if (former.getType() == VeskBuddy::Group) {
        VeskBuddyGroup group(former);
        group.removeBuddy(buddy);
        emitBuddies(QStringLiteral("group_child_removed"), group, buddy);
        dropGroupWhenEmpty(group);
    } else if (former.getType() == VeskBuddy::Meta) {
        VeskBuddyMeta meta(former);
        meta.removeBuddy(buddy);
        // Chosen again before meta_child_removed, so listeners see the new current contact.
        updateMetaCurrentBuddy(meta);
        emitBuddies(QStringLiteral("meta_child_removed"), meta, buddy);
        if (meta.childCount() == 0) {
            emptiedMetaGroup = meta.getGroup();
            dropMeta(meta);
        }
    }
    target.addBuddy(buddy);
    if (buddy.getType() == VeskBuddy::Meta) {
        // The move goes through addBuddy, so the target's table of metas by name is filled here.
        if (QHash<QString, VeskBuddyMeta> *table = metaTable(target))
            table->insert(buddy.getDisplay(), VeskBuddyMeta(buddy));
    }
    emitBuddies(QStringLiteral("group_child_added"), target, buddy);
    if (emptiedMetaGroup.isValid())
        dropGroupWhenEmpty(emptiedMetaGroup);
}

void VeskRoster::dropGroupWhenEmpty(const VeskBuddyGroup &group)
{
    // Only an empty group that is still the one registered under its name is dropped: a stale
    // handle whose name now belongs to another group leaves that group alone. updateGroups then
    // takes the name out of the order.
    if (group.childCount() != 0)
        return;
    const QString name = group.getDisplay();
    if (d->groups.value(name) != group)
        return;
    d->groups.remove(name);
    emitBuddy(QStringLiteral("group_removed"), group);
    d->updateGroups();
}

void VeskRoster::dropMeta(const VeskBuddyMeta &meta)
{
    // The group is left for the caller to drop when empty.
    VeskBuddyGroup group = meta.getGroup();
    group.removeBuddy(meta);
    // A meta contact that was moved here may sit in the table under no name of its own.
    dropFromMetaTable(group, meta);
    emitBuddy(QStringLiteral("meta_removed"), meta);
    d->metas.removeAll(meta);
}

bool VeskRoster::isInRoster(const VeskBuddy &buddy) const
{
    // Each kind is compared with == against the entry in its own table, so a handle counts as out
    // once another item sits under the same id.
    switch (buddy.getType()) {
    case VeskBuddy::Contact: {
        const VeskBuddyContact contact(buddy);
        return getContactById(contact.getId(), contact.getAccount()) == buddy;
    }
    case VeskBuddy::Temporary: {
        const VeskBuddyTemporary temporary(buddy);
        return getContactById(temporary.getId(), temporary.getAccount()) == buddy;
    }
    case VeskBuddy::Custom: {
        const VeskBuddyCustom custom(buddy);
        return d->customs.contains(custom.getOwnerId(), custom);
    }
    case VeskBuddy::Meta:
        return d->metas.contains(VeskBuddyMeta(buddy));
    case VeskBuddy::Group:
        return d->groups.value(buddy.getDisplay()) == buddy;
    default:
        return false;
    }
}

void VeskRoster::removeFromRoster(const VeskBuddy &buddy)
{
    // An item that left the roster already (a stale handle) is not announced again, and
    // does not take the entry of the item that replaced it.
    if (!isInRoster(buddy))
        return;
    // Only contacts, temporary contacts and custom items are removed; metas and groups return at
    // once. Custom items have no account, so no account table changes for them.
    VeskBuddy parent;
    VeskAccountConnection *account = nullptr;
    QString id;
    QString signal;
    switch (buddy.getType()) {
    case VeskBuddy::Contact: {
        const VeskBuddyContact contact(buddy);
        parent = contact.getParent();
        account = contact.getAccount();
        id = contact.getId();
        signal = QStringLiteral("contact_removed");
        break;
    }
    case VeskBuddy::Temporary: {
        const VeskBuddyTemporary temporary(buddy);
        parent = temporary.getGroup();
        account = temporary.getAccount();
        id = temporary.getId();
        signal = QStringLiteral("temporary_removed");
        break;
    }
    case VeskBuddy::Custom: {
        const VeskBuddyCustom custom(buddy);
        parent = custom.getParent();
        d->customs.remove(custom.getOwnerId(), custom);
        signal = QStringLiteral("custom_removed");
        break;
    }
    default:
        return;
    }

    if (account)
        d->accounts[account].remove(VeskRosterPrivate::normalizedKey(account, id));

    // The removal signal follows the unlinking and comes before an emptied group or meta is
    // dropped, so group_removed or meta_removed follows it.
    if (parent.getType() == VeskBuddy::Group) {
        VeskBuddyGroup group(parent);
        group.removeBuddy(buddy);
        emitBuddy(signal, buddy);
        dropGroupWhenEmpty(group);
    } else if (parent.getType() == VeskBuddy::Meta) {
        VeskBuddyMeta meta(parent);
        meta.removeBuddy(buddy);
        updateMetaCurrentBuddy(meta);
        emitBuddy(signal, buddy);
        if (meta.childCount() == 0) {
            const VeskBuddyGroup group = meta.getGroup();
            dropMeta(meta);
            dropGroupWhenEmpty(group);
        }
    } else {
        // Announced when added, so announced when it goes, even without a place in the tree.
        emitBuddy(signal, buddy);
    }
}

bool VeskRoster::renameBuddy(const VeskBuddy &buddy, const QString &name)
{
    // A handle of an item that has left the tree may name a deleted account.
    if (!isInRoster(buddy))
        return false;
    switch (buddy.getType()) {
    case VeskBuddy::Group: {
        VeskBuddyGroup group(buddy);
        const QString oldName = group.getDisplay();
        if (name.isEmpty() || d->groups.value(oldName) != group)
            return false;
        // If a group already has the new name, one with children blocks the rename; the group
        // itself means the name is unchanged, which succeeds with nothing done; any other, empty,
        // group is removed so its name can be taken.
        const VeskBuddyGroup existing = d->groups.value(name);
        if (existing.isValid()) {
            if (existing.childCount() > 0)
                return false;
            if (existing == group)
                return true;
            d->groups.remove(name);
            emitBuddy(QStringLiteral("group_removed"), existing);
            d->updateGroups();
        }
        // The new name takes the old one's place, once; the tables keep the record's copy.
        group.setDisplay(name);
        const QString own = group.getDisplay();
        // The new name ends up once, in the old name's place. With order ["Friends", "Work",
        // "Home"] where "Friends" has no group, renaming "Home" to "Friends" gives ["Work",
        // "Home"] after removeAll, then ["Work", "Friends"]; an old name absent from the order
        // gets the new one appended.
        d->groupOrder.removeAll(own);
        const int place = d->groupOrder.indexOf(oldName);
        if (place >= 0)
            d->groupOrder[place] = own;
        else
            d->groupOrder.append(own);
        d->groups.remove(oldName);
        d->groups.insert(own, group);
        // Every contact below the group, including those inside its metas, is passed to its
        // protocol.
        updateChildItems(group);
        emitBuddy(QStringLiteral("group_renamed"), group);
        return true;
    }
    case VeskBuddy::Meta: {
        VeskBuddyMeta meta(buddy);
        VeskBuddyGroup group = meta.getGroup();
        QHash<QString, VeskBuddyMeta> *table = metaTable(group);
        if (name.isEmpty() || !table)
            return false;
        // A meta of the new name with children blocks the rename; an empty other one is unlinked
        // from the group and metas, and its table entry is overwritten by the insert below.
        const VeskBuddyMeta existing = table->value(name);
        if (existing.isValid()) {
            if (existing.childCount() > 0)
                return false;
            if (existing != meta) {
                group.removeBuddy(existing);
                emitBuddy(QStringLiteral("meta_removed"), existing);
                d->metas.removeAll(existing);
            }
        }
        dropFromMetaTable(group, meta);
        meta.setDisplay(name);
        table->insert(meta.getDisplay(), meta);
        updateChildItems(meta);
        emitBuddy(QStringLiteral("meta_renamed"), meta);
        // Every account's protocol is asked to export meta groups, not only accounts with contacts
        // in this meta.
        d->exportMetaContacts();
        return true;
    }
    case VeskBuddy::Contact: {
        VeskBuddyContact contact(buddy);
        // A contact whose account has no protocol cannot be renamed. The display index gains the
        // new name; the entry under the old name is pruned by the next lookup of that name.
        VeskProtocol *protocol = VeskRosterPrivate::protocolOf(contact.getAccount());
        if (!protocol)
            return false;
        contact.setDisplay(name);
        d->indexDisplay(contact);
        protocol->updateContact(contact);
        emitBuddy(QStringLiteral("contact_renamed"), contact);
        return true;
    }
    case VeskBuddy::Custom: {
        VeskBuddyCustom custom(buddy);
        // Renamed and announced only; unlike changeGroup this does not rewrite the owner's file.
        custom.setDisplay(name);
        emitBuddy(QStringLiteral("custom_changed"), custom);
        return true;
    }
    default:
        return false;
    }
}

void VeskRoster::upGroup(const VeskBuddyGroup &group)
{
    if (!isInRoster(group))
        return;
    // Swaps with the neighbour in the order; the first name (the last, in downGroup) or an absent
    // one stays put, and no signal is emitted.
    const int place = d->groupOrder.indexOf(group.getDisplay());
    if (place > 0)
        d->groupOrder.move(place, place - 1);
}

void VeskRoster::downGroup(const VeskBuddyGroup &group)
{
    if (!isInRoster(group))
        return;
    const int place = d->groupOrder.indexOf(group.getDisplay());
    if (place >= 0 && place < d->groupOrder.size() - 1)
        d->groupOrder.move(place, place + 1);
}

void VeskRoster::updateChildItems(const VeskBuddy &buddy)
{
    QList<VeskBuddy> children;
    if (buddy.getType() == VeskBuddy::Group) {
        const VeskBuddyGroup group(buddy);
        for (int i = 0; i < group.childCount(); ++i)
            children.append(group.buddyAt(i));
    } else if (buddy.getType() == VeskBuddy::Meta) {
        children = VeskBuddyMeta(buddy).getBuddies();
    }
    // Metas are recursed into; custom and temporary items are skipped.
    for (const VeskBuddy &child : qAsConst(children)) {
        if (child.getType() == VeskBuddy::Meta)
            updateChildItems(child);
        else if (child.getType() == VeskBuddy::Contact)
            tellProtocolUpdated(VeskBuddyContact(child));
    }
}

void VeskRoster::tellProtocolUpdated(const VeskBuddyContact &contact)
{
    if (VeskProtocol *protocol = VeskRosterPrivate::protocolOf(contact.getAccount()))
        protocol->updateContact(contact);
}

// The contact a meta contact shows: an online child of the main account, else the online
// child of the highest priority (the earlier on a tie), else the first child.
void VeskRoster::updateMetaCurrentBuddy(const VeskBuddyMeta &meta)
{
    const QList<VeskBuddy> children = meta.getBuddies();
    if (children.isEmpty())
        return;
    VeskAccountConnection *mainAccount = VeskAccountManager::getInstance()->getMainAccount();
    VeskBuddyContact mainCandidate;
    VeskBuddyContact best;
    // The main-account candidate is the last child on the main account, whatever its presence, and
    // wins only if not Unavailable. best uses a strict >, so the earlier child keeps a tie. With A
    // (online, priority 5), B (online, 5) and C (main account, Unavailable), C is rejected and A
    // becomes current.
    for (const VeskBuddy &child : children) {
        const VeskBuddyContact contact(child);
        if (!contact.isValid())
            continue;
        if (mainAccount && contact.getAccount() == mainAccount)
            mainCandidate = contact;
        const VeskPresence presence = contact.getPresence();
        if (presence.getFlag() != VeskPresence::Unavailable
            && (!best.isValid() || presence.getPriority() > best.getPresence().getPriority()))
            best = contact;
    }
    VeskBuddy current = children.first();
    if (mainCandidate.isValid() && mainCandidate.getPresence().getFlag() != VeskPresence::Unavailable)
        current = mainCandidate;
    else if (best.isValid())
        current = best;
    VeskBuddyMeta(meta).setCurrentBuddy(current);
}

void VeskRoster::setBuddyExpanded(const VeskBuddy &buddy, bool expanded)
{
    if (buddy.getType() == VeskBuddy::Group)
        VeskBuddyGroup(buddy).setExpanded(expanded);
    else if (buddy.getType() == VeskBuddy::Meta)
        VeskBuddyMeta(buddy).setExpanded(expanded);
}

void VeskRosterPrivate::removeFromRoster(const VeskBuddy &buddy)
{
    owner->removeFromRoster(buddy);
}

void VeskRosterPrivate::changeGroup(const VeskBuddy &buddy, const QString &group)
{
    // Only moves the buddy: unlike VeskRoster::changeGroup there is no protocol update, no
    // contact_changed or custom_changed signal and no custom-file write.
    if (!group.isEmpty())
        owner->moveToGroup(buddy, group);
}

void VeskRosterPrivate::updateGroups()
{
    // Keeps an order entry only when a registered group shows that name: groups {Work, Home} with
    // order [Work, Old, Home] leave [Work, Home], the kept names in their old order.
    QSet<QString> existing;
    existing.reserve(groups.size());
    for (const VeskBuddyGroup &group : qAsConst(groups))
        existing.insert(group.getDisplay());
    groupOrder.erase(std::remove_if(groupOrder.begin(), groupOrder.end(),
                                    [&](const QString &name) { return !existing.contains(name); }),
                     groupOrder.end());
}

void VeskRosterPrivate::updateChildItems(const VeskBuddy &buddy)
{
    owner->updateChildItems(buddy);
}

void VeskRosterPrivate::updateMetaCurrentBuddy(const VeskBuddyMeta &meta)
{
    owner->updateMetaCurrentBuddy(meta);
}

void VeskRosterPrivate::exportMetaContacts()
{
    for (VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getAccounts())) {
        if (VeskProtocol *protocol = protocolOf(account))
            protocol->exportAdditionalContactsInfo(VeskProtocol::MetaGroups, account);
    }
}

bool VeskRosterPrivate::canMoveUpGroup(const VeskBuddyGroup &group) const
{
    // An absent name gives index -1, so it can move neither way.
    return groupOrder.indexOf(group.getDisplay()) > 0;
}

bool VeskRosterPrivate::canMoveDownGroup(const VeskBuddyGroup &group) const
{
    const int place = groupOrder.indexOf(group.getDisplay());
    return place >= 0 && place < groupOrder.size() - 1;
}

void VeskRosterPrivate::setBuddyExpanded(const VeskBuddy &buddy, bool expanded)
{
    owner->setBuddyExpanded(buddy, expanded);
}

bool VeskRosterPrivate::isGroupOrderSorted() const
{
    // Names equal apart from case pass in either order, and an empty or one-name order counts as
    // sorted, so early groups are kept sorted until the order is rearranged out of sorted order.
    return std::is_sorted(groupOrder.cbegin(), groupOrder.cend(), lessByLowerCase);
}
