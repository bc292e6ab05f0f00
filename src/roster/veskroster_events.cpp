// The roster's answers to accounts being enabled and disabled, plug-ins being loaded and
// unloaded, and the profile being unloaded.
#include "veskroster.h"

#include "veskroster_p.h"

#include "veskaccountconnection.h"
#include "veskpluginmanager.h"
#include "veskpluginrosterhandler.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

void VeskRoster::accountEnabled(const QString &ownerId, QList<VeskArg> &args)
{
    Q_UNUSED(ownerId)
    VeskAccountConnection *account = args.value(0).toAccount();
    if (!account)
        return;
    d->fixContacts(account, QStringList());
    VeskSettingsManager::getInstance();
    const bool askStatus =
        VeskSettingsManagerPrivate::settingsMgrPrivInstance
            ->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("ask_startup_status"), false))
            .isChecked();
    if (!account->getPassword().isEmpty() && !askStatus)
        account->setPresence(account->getNeededPresence());
    if (VeskProtocol *protocol = VeskRosterPrivate::protocolOf(account))
        protocol->accountPresenceChanged(account);
}

void VeskRoster::accountDisabled(const QString &ownerId, QList<VeskArg> &args)
{
    Q_UNUSED(ownerId)
    VeskAccountConnection *account = args.value(0).toAccount();
    if (!account)
        return;
    // The file keeps the contacts as they were before they leave the tree.
    const QList<VeskBuddy> buddies = d->accounts[account].values();
    d->writeBuddyList(account->getUid(), account->getProtocolName(), buddies);
    for (const VeskBuddy &buddy : buddies)
        removeFromRoster(buddy);
    d->accounts.remove(account);
}

void VeskRoster::pluginLoaded(const QString &ownerId, QList<VeskArg> &args)
{
    Q_UNUSED(ownerId)
    VeskPlugin *plugin = VeskPluginManager::getInstance()->getPluginByName(args.value(0).toString());
    if (!plugin)
        return;
    const QList<VeskBuddyCustom> stored = d->readCustomBuddyList(plugin->getPluginId());
    VeskPluginRosterHandler *handler = plugin->getRosterHandler();
    if (!handler)
        return;
    const QString pluginId = plugin->getPluginId();
    bool writeAsked = false;
    {
        // Each item the handler adds back would rewrite the whole file: slow for many
        // items, and a stop midway would leave the file cut short. It is written once,
        // after the last item, and only when an item asked for it. A plug-in loaded by a
        // handler meanwhile restores its own items the same way.
        struct Restoring
        {
            VeskRosterPrivate *d;
            QString outerOwner;
            bool outerPending;
            bool &asked;
            ~Restoring()
            {
                asked = d->restoredWritePending;
                d->restoringOwner = outerOwner;
                d->restoredWritePending = outerPending;
            }
        } restoring {d, d->restoringOwner, d->restoredWritePending, writeAsked};
        d->restoringOwner = pluginId;
        d->restoredWritePending = false;
        for (const VeskBuddyCustom &item : stored) {
            QList<VeskArg> itemArgs {VeskArg(item)};
            handler->customBuddyRead()(itemArgs);
        }
    }
    if (writeAsked)
        d->writeCustomBuddies(pluginId);
}

void VeskRoster::pluginUnloaded(const QString &ownerId, QList<VeskArg> &args)
{
    Q_UNUSED(ownerId)
    d->removePluginCustomBuddies(args.value(0).toString());
}

void VeskRosterPrivate::fixContacts(VeskAccountConnection *account, const QStringList &ids)
{
    owner->restoreContacts(account, ids);
}

void VeskRoster::restoreContacts(VeskAccountConnection *account, const QStringList &ids)
{
    VeskProtocol *protocol = VeskRosterPrivate::protocolOf(account);
    if (!protocol)
        return;
    const VeskPresence offline = protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    const QList<VeskBuddyContact> stored = d->readBuddyList(account->getUid(), account->getProtocolName(), account);
    for (VeskBuddyContact contact : stored) {
        if (!contact.isValid())
            continue;
        const QString key = VeskRosterPrivate::normalizedKey(account, contact.getId());
        if (ids.isEmpty()) {
            const VeskBuddy placeholder = contact.getParent();
            if (placeholder.getType() == VeskBuddy::Meta) {
                const VeskBuddyMeta storedMeta(placeholder);
                VeskBuddyMeta meta = addMeta(storedMeta.getDisplay(), storedMeta.getGroup().getDisplay());
                meta.addBuddy(contact);
                updateMetaCurrentBuddy(meta);
            } else {
                addGroup(placeholder.getDisplay()).addBuddy(contact);
            }
            contact.setPresence(offline);
            // Ids that differ only in case share a key: the later one read takes the place,
            // and the earlier leaves the tree rather than stay there unreachable.
            const VeskBuddy earlier = d->accounts.value(account).value(key);
            if (earlier.isValid())
                removeFromRoster(earlier);
            d->accounts[account].insert(key, contact);
            d->indexDisplay(contact);
            emitBuddy(QStringLiteral("contact_added"), contact);
            continue;
        }
        const VeskBuddyContact inTree(d->accounts.value(account).value(key));
        if (!inTree.isValid())
            continue;
        if (ids.contains(key)) {
            VeskBuddyContact target(inTree);
            target.setAttribs(contact.getAttribs());
            target.setFieldValues(contact.getExtraInfo());
            target.setLocalAvatarPath(contact.getLocalAvatarPath());
            target.setServerAvatarPath(contact.getServerAvatarPath());
            target.setTags(contact.getTags());
        } else {
            removeFromRoster(inTree);
            d->accounts[account].remove(key);
        }
    }
}

void VeskRosterPrivate::removePluginCustomBuddies(const QString &ownerId)
{
    if (!customs.contains(ownerId))
        return;
    // Each item leaves the custom table as it leaves the tree.
    const QList<VeskBuddyCustom> items = customs.values(ownerId);
    for (const VeskBuddyCustom &item : items) {
        if (item.isValid())
            owner->removeFromRoster(item);
    }
    customs.remove(ownerId);
}

void VeskRosterPrivate::clear()
{
    const QList<VeskBuddyCustom> items = customs.values();
    for (const VeskBuddyCustom &item : items)
        owner->removeFromRoster(item);
    // Nothing of the old profile may stay alive through the links between parents and children.
    owner->breakCycles();
    accounts.clear();
    byDisplay.clear();
    groups.clear();
    customs.clear();
    metas.clear();
}
