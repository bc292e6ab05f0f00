// Contacts, temporary contacts and custom items: putting them into the tree, keeping them
// up to date and taking them out.
#include "veskroster.h"

#include "veskroster_p.h"

#include "veskaccountconnection.h"
#include "veskconstrange.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"

#include <QCoreApplication>

namespace {
// The name is translated on each call, so it follows the translation installed at that moment. It
// is also the group a meta contact gets when none is given.
QString defaultGroupName()
{
    return QCoreApplication::translate("translation", "Contacts", "default group name for contacts");
}
} // namespace

// Called for a contact already stored under the same key, it brings that contact up to date and
// returns the same handle. A temporary stored under the key is replaced by a new contact. A null
// account gives an invalid handle.
VeskBuddyContact VeskRoster::addContact(VeskAccountConnection *account, const QString &id, const QString &display,
                                        const VeskPresence &presence, const QString &group, const QString &meta,
                                        const VeskSubscriptionType &subscription)
{
    // An empty display falls back to the id: id "a@b" with display "" is shown as "a@b". The
    // result is used both to compare with a stored contact and to build a new one.
    const QString shown = display.isEmpty() ? id : display;
    if (!account)
        return VeskBuddyContact();
    // The account's table is indexed by the normalized key, not the raw id, so ids that normalize
    // alike reach the same entry.
    const QString key = VeskRosterPrivate::normalizedKey(account, id);

    // This stays invalid unless a non-contact held the key. Such an entry is taken out of the tree
    // only after the new contact is in place.
    VeskBuddyTemporary replaced;
    // QHash::operator[] creates an empty table for an account not seen before.
    QHash<QString, VeskBuddy> &table = d->accounts[account];
    const auto stored = table.find(key);
    if (stored != table.end()) {
        if (stored->getType() == VeskBuddy::Contact) {
            VeskBuddyContact contact(*stored);
            // Both names describe where the contact sits now: a meta's group and the meta's name,
            // or a plain group's name. Any other parent leaves both empty.
            QString groupName;
            QString metaName;
            const VeskBuddy parent = contact.getParent();
            if (parent.getType() == VeskBuddy::Meta) {
                groupName = VeskBuddyMeta(parent).getGroup().getDisplay();
                metaName = parent.getDisplay();
            } else if (parent.getType() == VeskBuddy::Group) {
                groupName = parent.getDisplay();
            }
            // The data is rewritten only if the shown name differs, or if a non-empty group
            // differs from the current one. An empty group never moves the contact. For example, a
            // contact in "Work" called again with group "" and the same display emits nothing
            // here.
            if (contact.getDisplay() != shown || (!group.isEmpty() && group != groupName)) {
                if (!group.isEmpty())
                    groupName = group;
                // The current meta name is passed on so the contact stays under its meta. Extra
                // info and tags are handed back unchanged.
                updateContactData(contact, shown, groupName, metaName, contact.getExtraInfo(), contact.getTags());
                emitBuddy(QStringLiteral("contact_changed"), contact);
            }
            // An invalid resource makes updateContactPresence set the presence directly.
            if (contact.getPresence() != presence)
                updateContactPresence(contact, presence, VeskBuddyResource());
            if (contact.getSubscription() != subscription)
                updateContactSubscription(contact, subscription);
            // For a contact already stored, the meta argument is not used.
            return contact;
        }
        // Any other kind of entry under the key leaves the table here, so the insert below does
        // not meet it. It stays in its group until the new contact has been added.
        replaced = VeskBuddyTemporary(*stored);
        table.erase(stored);
    }

    VeskBuddyContact contact(account, id, shown, presence, subscription);
    // An empty group falls back to the translated default group.
    const QString groupName = group.isEmpty() ? defaultGroupName() : group;
    if (!meta.isEmpty()) {
        VeskBuddyMeta parent = addMeta(meta, groupName);
        parent.addBuddy(contact);
        // The meta's current buddy is worked out again once the new member is in.
        updateMetaCurrentBuddy(parent);
    } else {
        addGroup(groupName).addBuddy(contact);
    }
    // Receivers of the signals above may have changed the tables: look the account up again.
    d->accounts[account].insert(key, contact);
    // The display index is updated only after the table insert, so both lookups know the contact
    // before contact_added is sent.
    d->indexDisplay(contact);
    emitBuddy(QStringLiteral("contact_added"), contact);

    // The displaced temporary leaves its group only after contact_added, so the id stays in the
    // tree throughout. Its group is dropped if this leaves it empty.
    if (replaced.isValid()) {
        VeskBuddyGroup former = replaced.getGroup();
        former.removeBuddy(replaced);
        emitBuddy(QStringLiteral("temporary_removed"), replaced);
        dropGroupWhenEmpty(former);
    }
    return contact;
}

// Gives an invalid handle for a null account, or when contactExists finds the id on that account.
VeskBuddyTemporary VeskRoster::addTemporaryContact(VeskAccountConnection *account, const QString &id,
                                                   const VeskPresence &presence)
{
    if (!account || contactExists(id, account))
        return VeskBuddyTemporary();
    // All temporaries share one translated group, which addGroup creates on first use.
    VeskBuddyGroup group = addGroup(QCoreApplication::translate(
        "translation", "Temporary contacts", "group name for temporary contacts (not added by user)"));
    VeskBuddyTemporary temporary(account, id, presence, group);
    group.addBuddy(temporary);
    // The key matches the one addContact uses, so a later addContact for this id finds this entry
    // and replaces it.
    d->accounts[account].insert(VeskRosterPrivate::normalizedKey(account, id), temporary);
    d->indexDisplay(temporary);
    emitBuddy(QStringLiteral("temporary_added"), temporary);
    return temporary;
}

// Gives an invalid handle if the group or display is empty, or if ownerId names no plug-in the
// manager knows. Items are filed in d->customs under their owner id.
VeskBuddyCustom VeskRoster::addCustom(const QString &display, const QString &group, const QString &subType,
                                      const QString &ownerId, const QHash<QString, VeskArg> &attribs,
                                      const QString &description, const QString &presenceIconPath,
                                      const QString &avatarPath)
{
    if (group.isEmpty() || display.isEmpty() || !VeskPluginManager::getInstance()->getPluginByName(ownerId))
        return VeskBuddyCustom();
    VeskBuddyGroup parent = addGroup(group);
    VeskBuddyCustom custom(display, subType, ownerId, attribs, description, presenceIconPath, avatarPath);
    d->customs.insert(custom.getOwnerId(), custom);
    parent.addBuddy(custom);
    emitBuddy(QStringLiteral("custom_added"), custom);
    // While this owner's stored items are being restored, writeCustomBuddies only marks the write
    // as pending.
    d->writeCustomBuddies(ownerId);
    return custom;
}

// Only the extra info changes. Unlike the fuller overload, the protocol is not told.
void VeskRoster::updateContact(const VeskBuddyContact &contact, const QList<VeskField> &fields)
{
    if (!isInRoster(contact))
        return;
    updateContactExtraInfo(contact, fields);
    emitBuddy(QStringLiteral("contact_changed"), contact);
}

// The protocol hears of the change through tellProtocolUpdated before any receiver of
// contact_changed does.
void VeskRoster::updateContact(const VeskBuddyContact &contact, const QString &display, const QString &group,
                               const QString &meta, const QList<VeskField> &fields, const QStringList &tags)
{
    if (!isInRoster(contact))
        return;
    updateContactData(contact, display, group, meta, fields, tags);
    tellProtocolUpdated(contact);
    emitBuddy(QStringLiteral("contact_changed"), contact);
}

// Sets the display, tags and extra info, then places the contact. With no meta it goes into the
// group, if one is given. With a meta it goes under that meta, in the given or the default group.
// No contact_changed is emitted here; callers do that.
void VeskRoster::updateContactData(const VeskBuddyContact &contact, const QString &display, const QString &group,
                                   const QString &meta, const QList<VeskField> &fields, const QStringList &tags)
{
    // A contact that has left the roster is not put back into the tree, and its account
    // may be gone.
    if (!isInRoster(contact))
        return;
    VeskBuddyContact target(contact);
    target.setDisplay(display);
    // The display index is refreshed right after the name changes, so lookups by the new name find
    // the contact.
    d->indexDisplay(target);
    target.setTags(tags);
    updateContactExtraInfo(target, fields);

    // With neither meta nor group, the contact stays where it is, even if that is under a meta.
    if (meta.isEmpty()) {
        if (!group.isEmpty())
            moveToGroup(target, group);
        return;
    }
    // A meta contact is never made outside every group.
    VeskBuddyMeta parentMeta = addMeta(meta, group.isEmpty() ? defaultGroupName() : group);
    const VeskBuddy former = target.getParent();
    // If the contact is already under this meta, nothing moves and no child signal fires, though
    // display and tags were still set above.
    if (former == parentMeta)
        return;
    // A former parent left empty stays: the caller may be regrouping several contacts.
    if (former.getType() == VeskBuddy::Group) {
        // The former parent is told of the removal before the new parent gets the contact.
        VeskBuddyGroup(former).removeBuddy(target);
        emitBuddies(QStringLiteral("group_child_removed"), former, target);
    } else if (former.getType() == VeskBuddy::Meta) {
        VeskBuddyMeta formerMeta(former);
        formerMeta.removeBuddy(target);
        emitBuddies(QStringLiteral("meta_child_removed"), formerMeta, target);
        // A meta that lost a member picks its current buddy again from those left.
        updateMetaCurrentBuddy(formerMeta);
    }
    parentMeta.addBuddy(target);
    // The current buddy is updated before meta_child_added, so receivers see the meta already
    // settled.
    updateMetaCurrentBuddy(parentMeta);
    emitBuddies(QStringLiteral("meta_child_added"), parentMeta, target);
}

// Stores only fields that have no protocol template with the same id, or that differ from it. For
// example, with template "x" and fields "x" (equal to the template) and "y" (unknown), only "y" is
// stored. Without a protocol, every field counts as changed.
void VeskRoster::updateContactExtraInfo(VeskBuddyContact contact, const QList<VeskField> &fields)
{
    if (!isInRoster(contact))
        return;
    QHash<QString, VeskField> templates;
    if (VeskProtocol *protocol = VeskRosterPrivate::protocolOf(contact.getAccount())) {
        for (const VeskField &field : vesk_constRange(protocol->getBuddyExtraInfo()))
            templates.insert(field.getId(), field);
    }
    QList<VeskField> changed;
    for (const VeskField &field : fields) {
        const auto found = templates.constFind(field.getId());
        if (found == templates.constEnd() || !(found.value() == field))
            changed.append(field);
    }
    contact.setFieldValues(changed);
}

// With a valid resource, the resource list is updated and the contact's presence then follows the
// active resource. With none, the presence passed in is set directly. contact_presence_changed is
// emitted only when something changed.
void VeskRoster::updateContactPresence(const VeskBuddyContact &contact, const VeskPresence &presence,
                                       const VeskBuddyResource &resource)
{
    if (!isInRoster(contact))
        return;
    VeskBuddyContact target(contact);
    VeskPresence previous;
    if (resource.isValid()) {
        bool changed = false;
        QList<VeskBuddyResource> resources = target.getResources();
        // indexOf finds the resource through its type's == operator.
        const int stored = resources.indexOf(resource);
        if (stored < 0) {
            resources.append(resource);
            changed = true;
        } else if (presence.getFlag() == VeskPresence::Unavailable && presence.getDescription().isEmpty()) {
            resources.removeAt(stored);
        } else {
            resources[stored] = resource;
        }
        target.setResources(resources);
        const VeskBuddyResource active = target.getActiveResource();
        // With no active resource, for example after the last one was removed, the contact takes
        // the presence passed in.
        if (!active.isValid()) {
            previous = target.getPresence();
            target.setPresence(presence);
            changed = true;
        } else if (target.getPresence() != active.getPresence()) {
            previous = target.getPresence();
            target.setPresence(active.getPresence());
            changed = true;
        }
        // Replacing a known resource while the contact's presence stays the same emits nothing.
        if (!changed)
            return;
    } else {
        if (target.getPresence() == presence)
            return;
        previous = target.getPresence();
        target.setPresence(presence);
    }
    // When the only change was an added resource, previous is still a default-constructed
    // presence.
    signalEmit(QStringLiteral("contact_presence_changed"), {VeskArg(target), VeskArg(resource), VeskArg(previous)});
    const VeskBuddy parent = target.getParent();
    // A meta may need a new current buddy once a member's presence changes.
    if (parent.getType() == VeskBuddy::Meta)
        updateMetaCurrentBuddy(VeskBuddyMeta(parent));
}

void VeskRoster::updateContactAttrib(const VeskBuddyContact &contact, const QString &name, const VeskArg &value)
{
    // When the stored value already equals the new one, nothing is set or emitted.
    if (!isInRoster(contact) || !(contact.getAttrib(name) != value))
        return;
    VeskBuddyContact(contact).setAttrib(name, value);
    signalEmit(QStringLiteral("contact_attrib_changed"), {VeskArg(contact), VeskArg(name)});
}

void VeskRoster::updateContactAvatar(const VeskBuddyContact &contact, const QString &path)
{
    // This compares the server path only. The local path is handled by updateContactLocalAvatar,
    // which sends the same signal.
    if (!isInRoster(contact) || contact.getServerAvatarPath() == path)
        return;
    VeskBuddyContact(contact).setServerAvatarPath(path);
    emitBuddy(QStringLiteral("contact_avatar_changed"), contact);
}

void VeskRoster::updateContactLocalAvatar(const VeskBuddyContact &contact, const QString &path)
{
    if (!isInRoster(contact) || contact.getLocalAvatarPath() == path)
        return;
    VeskBuddyContact(contact).setLocalAvatarPath(path);
    emitBuddy(QStringLiteral("contact_avatar_changed"), contact);
}

// Only the server avatar path is cleared; a local avatar stays.
void VeskRoster::removeContactAvatar(const VeskBuddyContact &contact)
{
    updateContactAvatar(contact, QString());
}

// Emits even when the value is unchanged. addContact checks for a change before calling.
void VeskRoster::updateContactSubscription(const VeskBuddyContact &contact, const VeskSubscriptionType &subscription)
{
    if (!isInRoster(contact))
        return;
    VeskBuddyContact(contact).setSubscription(subscription);
    emitBuddy(QStringLiteral("contact_sunscription_changed"), contact);
}

// Emits no signal and leaves the contact's presence as it is.
void VeskRoster::clearContactResources(const VeskBuddyContact &contact)
{
    if (isInRoster(contact))
        VeskBuddyContact(contact).setResources({});
}

void VeskRoster::removeContact(const VeskBuddyContact &contact)
{
    // A stale handle (its account gone, or the contact removed and added again) must not
    // reach the protocol: it would read a deleted account or remove the new contact.
    if (!isInRoster(contact))
        return;
    // The tree entry goes first. With no protocol for the account, the contact only leaves the
    // local roster.
    removeFromRoster(contact);
    if (VeskProtocol *protocol = VeskRosterPrivate::protocolOf(contact.getAccount()))
        protocol->removeContact(contact);
}

void VeskRoster::removeTemporary(const VeskBuddyTemporary &temporary)
{
    // No isInRoster check is made here before removeFromRoster.
    removeFromRoster(temporary);
}

void VeskRoster::removeCustom(const VeskBuddyCustom &custom)
{
    if (!isInRoster(custom))
        return;
    removeFromRoster(custom);
    // The owner's file is rewritten after the removal, so it no longer lists the item.
    d->writeCustomBuddies(custom.getOwnerId());
}

// Only the file is rewritten and no signal is sent, so the item must already hold its changes.
void VeskRoster::updateCustom(const VeskBuddyCustom &custom)
{
    if (isInRoster(custom))
        d->writeCustomBuddies(custom.getOwnerId());
}

// Lets private code reach the owner's method, with the same isInRoster checks.
void VeskRosterPrivate::updateContactData(const VeskBuddyContact &contact, const QString &display, const QString &group,
                                          const QString &meta, const QList<VeskField> &fields, const QStringList &tags)
{
    owner->updateContactData(contact, display, group, meta, fields, tags);
}

// Forwards to the owner's method, which keeps only fields that differ from the protocol template.
void VeskRosterPrivate::updateContactExtraInfo(VeskBuddyContact contact, const QList<VeskField> &fields)
{
    owner->updateContactExtraInfo(contact, fields);
}
