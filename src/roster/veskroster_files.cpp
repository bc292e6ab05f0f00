// The stored forms of the roster: one INI file per account, one per owner of custom
// items, and the group order and collapsed groups and meta contacts among the profile's
// global settings.
#include "veskroster.h"

#include "veskroster_p.h"

#include "veskaccountconnection.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QSettings>

#include <exception>

namespace {
// Only warnings and above are enabled by default, which covers the attribute messages below.
Q_LOGGING_CATEGORY(lcRoster, "vesk.roster", QtWarningMsg)

const QString sortedGroupsKey = QStringLiteral("sorted_groups");
// These keys name three lists of display names in the profile's global settings.
// readGroupsAndMetas and writeGroupsAndMetas handle all three together.
const QString closedGroupsKey = QStringLiteral("closed_groups");
const QString closedMetasKey = QStringLiteral("closed_metas");

// "/" and "\" would split a name into nested INI groups or leave the roster folder, so
// names holding them (or "%") are percent-encoded; every other name is kept as it is.
QString encodeName(const QString &name)
{
    QString encoded;
    encoded.reserve(name.size());
    for (const QChar c : name) {
        // For example, "a/b%c" becomes "a%2Fb%25c". Encoding "%" itself means a literal "%2F" in a
        // name cannot come back as a slash.
        if (c == QLatin1Char('/'))
            encoded += QLatin1String("%2F");
        else if (c == QLatin1Char('\\'))
            encoded += QLatin1String("%5C");
        else if (c == QLatin1Char('%'))
            encoded += QLatin1String("%25");
        else
            encoded += c;
    }
    return encoded;
}

QString decodeName(const QString &stored)
{
    // A name with no "%" is returned as it is.
    if (!stored.contains(QLatin1Char('%')))
        return stored;
    QString decoded;
    decoded.reserve(stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        // Near the end, midRef gives fewer than three characters, so a trailing "%" or "%2"
        // matches no code and is copied literally.
        const QStringRef code = stored.midRef(i, 3);
        // The slash and backslash codes match in either case, so "%2f" also decodes.
        if (code.compare(QLatin1String("%2F"), Qt::CaseInsensitive) == 0) {
            decoded += QLatin1Char('/');
            // Two more characters, plus the loop's own step, move past the whole three-character
            // code. For example, "%252F" decodes to "%2F" because "%25" is consumed first.
            i += 2;
        } else if (code.compare(QLatin1String("%5C"), Qt::CaseInsensitive) == 0) {
            decoded += QLatin1Char('\\');
            i += 2;
        } else if (code == QLatin1String("%25")) {
            decoded += QLatin1Char('%');
            i += 2;
        } else {
            decoded += stored.at(i);
        }
    }
    return decoded;
}

QString rosterDir()
{
    // The trailing slash lets file names be appended directly.
    return VeskSettingsManager::getInstance()->getAccountsDir() + QStringLiteral("roster/");
}

QString accountFilePath(const QString &uid, const QString &protocol)
{
    // The uid and protocol are lowercased before encoding, so accounts differing only in case
    // share one file. For example, uid "Me/Home" with protocol "Chat" gives
    // "me%2Fhome.chat.blist".
    return rosterDir() + encodeName(uid.toLower()) + QLatin1Char('.') + encodeName(protocol.toLower())
        + QStringLiteral(".blist");
}

QString customFilePath(const QString &ownerId)
{
    // The owner id keeps its case, and the "custom_" prefix keeps these files apart from the
    // account files.
    return rosterDir() + QStringLiteral("custom_") + encodeName(ownerId) + QStringLiteral(".blist");
}

void writeAttribs(const QHash<QString, VeskArg> &attribs, QSettings &file)
{
    file.beginGroup(QStringLiteral("attribs"));
    // One value of a kind the file cannot hold costs only itself.
    for (auto it = attribs.cbegin(); it != attribs.cend(); ++it) {
        try {
            VeskSettingsManagerPrivate::getInstance()->writeAttribsWithQSettings({{it.key(), it.value()}}, &file);
        } catch (const std::exception &error) {
            // The warning names the file and the key, but not the value.
            qCWarning(lcRoster) << file.fileName() << "attribute" << it.key() << "not stored:" << error.what();
        }
    }
    file.endGroup();
}

QStringList listSetting(const QHash<QString, VeskField> &read, const QString &key)
{
    // A key missing from the read settings gives the ids of a default-constructed field.
    return read.value(key).getComboBoxIds();
}

VeskField listField(const QString &key, const QStringList &names)
{
    // The names are stored as combo box ids with no labels or default, which is where listSetting
    // reads them back.
    return VeskField::comboBox(QString(), key, names, QStringList(), QString());
}
} // namespace

void VeskRosterPrivate::writeBuddyList(const QString &uid, const QString &protocol, const QList<VeskBuddy> &buddies)
{
    QSettings file(accountFilePath(uid, protocol), QSettings::IniFormat);
    // Clearing first means contacts not passed in this time are gone from the file.
    file.clear();
    for (const VeskBuddy &buddy : buddies) {
        const VeskBuddyContact contact(buddy);
        // Entries whose contact view is not valid are left out.
        if (!contact.isValid())
            continue;
        // Each contact gets an INI group named by its encoded id, so a "/" in the id does not nest
        // groups.
        file.beginGroup(encodeName(contact.getId()));
        // The qualified call uses VeskBuddy's getDisplay rather than any version in the contact
        // class.
        file.setValue(QStringLiteral("display"), contact.VeskBuddy::getDisplay());
        file.setValue(QStringLiteral("subscription"), contact.getSubscription().getId());
        file.setValue(QStringLiteral("avatar"), contact.getServerAvatarPath());
        file.setValue(QStringLiteral("local_avatar"), contact.getLocalAvatarPath());
        // readStoredContacts splits on the same comma and drops empty parts.
        file.setValue(QStringLiteral("tags"), contact.getTags().join(QLatin1Char(',')));
        const VeskBuddy parent = contact.getParent();
        if (parent.getType() == VeskBuddy::Group) {
            file.setValue(QStringLiteral("group"), parent.getDisplay());
        } else if (parent.getType() == VeskBuddy::Meta) {
            file.beginGroup(QStringLiteral("meta"));
            // The meta's encoded name is the key and its group's name is the value.
            // readStoredContacts uses only the last such key.
            file.setValue(encodeName(parent.getDisplay()), VeskBuddyMeta(parent).getGroup().getDisplay());
            file.endGroup();
        }
        // Extra info and attributes are stored only for a contact that has a parent.
        if (parent.isValid()) {
            file.beginGroup(QStringLiteral("extrainfo"));
            VeskSettingsManagerPrivate::getInstance()->writeWithQSettings(contact.getExtraInfo(), &file);
            file.endGroup();
            writeAttribs(contact.getAttribs(), file);
        }
        file.endGroup();
    }
    file.sync();
}

QList<VeskBuddyContact> VeskRosterPrivate::readBuddyList(const QString &uid, const QString &protocol,
                                                         VeskAccountConnection *account)
{
    return owner->readStoredContacts(accountFilePath(uid, protocol), account);
}

// Builds contacts for the account from one file. Each gets a default presence and a parent that
// names its stored group or meta.
QList<VeskBuddyContact> VeskRoster::readStoredContacts(const QString &path, VeskAccountConnection *account)
{
    VeskProtocol *protocol = VeskRosterPrivate::protocolOf(account);
    // Without a protocol, the template is empty and subscriptions are default-constructed.
    const QList<VeskField> extraTemplate = protocol ? protocol->getBuddyExtraInfo() : QList<VeskField>();
    const QSet<VeskField> templateSet(extraTemplate.cbegin(), extraTemplate.cend());
    QList<VeskBuddyContact> contacts;
    VeskSettingsManagerPrivate::checkSettingsFile(path);
    QSettings file(path, QSettings::IniFormat);
    const QStringList stored = file.childGroups();
    for (const QString &group : stored) {
        file.beginGroup(group);
        const QString subscriptionId = file.value(QStringLiteral("subscription")).toString();
        VeskBuddyContact contact(account, decodeName(group), file.value(QStringLiteral("display")).toString(),
                                 VeskPresence(),
                                 protocol ? protocol->getSubscriptionWithId(subscriptionId) : VeskSubscriptionType());
        contact.setServerAvatarPath(file.value(QStringLiteral("avatar")).toString());
        contact.setLocalAvatarPath(file.value(QStringLiteral("local_avatar")).toString());
        contact.setTags(file.value(QStringLiteral("tags")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts));
        // If no file exists at the contact's avatar path, both stored paths are cleared.
        if (!QFile::exists(contact.getAvatarPath())) {
            contact.setServerAvatarPath(QString());
            contact.setLocalAvatarPath(QString());
        }

        // The parent only carries the stored names until the contact is put into the tree.
        // It does not hold the contact, so nothing is kept alive in a cycle.
        file.beginGroup(QStringLiteral("meta"));
        const QStringList metaKeys = file.childKeys();
        if (!metaKeys.isEmpty()) {
            // If several meta keys were stored, only the last one counts.
            const QString metaKey = metaKeys.last();
            VeskBuddyMeta meta(decodeName(metaKey));
            meta.setGroup(VeskBuddyGroup(file.value(metaKey).toString()));
            meta.addBuddy(contact);
            meta.removeBuddy(contact);
        }
        file.endGroup();
        if (metaKeys.isEmpty()) {
            QString groupName = file.value(QStringLiteral("group")).toString();
            // A stored empty group name is kept as it is. Only an absent key falls back to the
            // translated default.
            if (!file.contains(QStringLiteral("group")))
                groupName = QCoreApplication::translate("translation", "Contacts", "default group name");
            VeskBuddyGroup placeholder(groupName);
            placeholder.addBuddy(contact);
            // The contact is the placeholder's only child, so index 0 removes it.
            placeholder.removeAt(0);
        }

        file.beginGroup(QStringLiteral("extrainfo"));
        const QList<VeskField> read =
            VeskSettingsManagerPrivate::getInstance()->readWithQSettings(extraTemplate, &file).values();
        file.endGroup();
        QSet<VeskField> readSet(read.cbegin(), read.cend());
        // Only read fields that differ from the template are kept. For example, with template {a,
        // b} and read {a, b'}, only b' is stored. An empty read, or one equal to the template,
        // leaves the fields untouched.
        if (!readSet.isEmpty() && readSet != templateSet)
            contact.setFieldValues(readSet.subtract(templateSet).values());

        file.beginGroup(QStringLiteral("attribs"));
        contact.setAttribs(VeskSettingsManagerPrivate::getInstance()->readAttribsWithQSettings(&file));
        file.endGroup();
        file.endGroup();
        contacts.append(contact);
    }
    return contacts;
}

void VeskRosterPrivate::writeCustomBuddyList(const QString &ownerId, const QList<VeskBuddyCustom> &items)
{
    QSettings file(customFilePath(ownerId), QSettings::IniFormat);
    file.clear();
    for (const VeskBuddyCustom &item : items) {
        if (!item.isValid())
            continue;
        // Items are grouped under their display joined to the owner id. For example, "Notes" with
        // owner "np" gives "Notesnp".
        file.beginGroup(encodeName(item.getDisplay() + item.getOwnerId()));
        file.setValue(QStringLiteral("display"), item.getDisplay());
        file.setValue(QStringLiteral("owner"), item.getOwnerId());
        file.setValue(QStringLiteral("subtype"), item.getSubType());
        file.setValue(QStringLiteral("description"), item.getDescription());
        const VeskBuddy parent = item.getParent();
        if (parent.getType() == VeskBuddy::Group)
            file.setValue(QStringLiteral("group"), parent.getDisplay());
        // The icon and attributes are stored only for an item that has a parent. No avatar path is
        // written.
        if (parent.isValid()) {
            file.setValue(QStringLiteral("icon"), item.getPresenceIconPath());
            writeAttribs(item.getAttribs(), file);
        }
        file.endGroup();
    }
    file.sync();
}

void VeskRosterPrivate::writeCustomBuddies(const QString &ownerId)
{
    // An empty restoringOwner means no restore is running. Otherwise pluginLoaded writes once
    // after the last item.
    if (!restoringOwner.isEmpty() && ownerId == restoringOwner) {
        restoredWritePending = true;
        return;
    }
    writeCustomBuddyList(ownerId, customs.values(ownerId));
}

QList<VeskBuddyCustom> VeskRosterPrivate::readCustomBuddyList(const QString &ownerId)
{
    return owner->readStoredCustoms(customFilePath(ownerId), ownerId);
}

// Groups whose owner differs from ownerId are skipped. Items are built with empty icon and avatar
// paths.
QList<VeskBuddyCustom> VeskRoster::readStoredCustoms(const QString &path, const QString &ownerId)
{
    QList<VeskBuddyCustom> items;
    VeskSettingsManagerPrivate::checkSettingsFile(path);
    QSettings file(path, QSettings::IniFormat);
    const QStringList stored = file.childGroups();
    for (const QString &group : stored) {
        file.beginGroup(group);
        const QString owner = file.value(QStringLiteral("owner")).toString();
        if (owner == ownerId) {
            file.beginGroup(QStringLiteral("attribs"));
            const QHash<QString, VeskArg> attribs =
                VeskSettingsManagerPrivate::getInstance()->readAttribsWithQSettings(&file);
            file.endGroup();
            VeskBuddyCustom item(file.value(QStringLiteral("display")).toString(),
                                 file.value(QStringLiteral("subtype")).toString(), owner, attribs,
                                 file.value(QStringLiteral("description")).toString(), QString(), QString());
            // A missing group key gives an empty group name.
            VeskBuddyGroup placeholder(file.value(QStringLiteral("group")).toString());
            placeholder.addBuddy(item);
            placeholder.removeAt(0);
            items.append(item);
        }
        file.endGroup();
    }
    return items;
}

void VeskRosterPrivate::readGroupsAndMetas()
{
    // Each list defaults to empty, so a fresh profile has no order and nothing collapsed.
    const QHash<QString, VeskField> read = VeskSettingsManagerPrivate::getInstance()->readGlobalSettings(
        {listField(sortedGroupsKey, {}), listField(closedGroupsKey, {}), listField(closedMetasKey, {})});
    closedGroups = listSetting(read, closedGroupsKey);
    closedMetas = listSetting(read, closedMetasKey);
    groupOrder = listSetting(read, sortedGroupsKey);
}

void VeskRosterPrivate::writeGroupsAndMetas()
{
    // Collapsed groups are gathered before updateGroups runs and collapsed metas after it.
    // groupOrder is written as it stands afterwards.
    QStringList collapsedGroups;
    for (const VeskBuddyGroup &group : qAsConst(groups)) {
        if (!group.isExpanded())
            collapsedGroups.append(group.getDisplay());
    }
    updateGroups();
    QStringList collapsedMetas;
    for (const VeskBuddyMeta &meta : qAsConst(metas)) {
        if (!meta.isExpanded())
            collapsedMetas.append(meta.getDisplay());
    }
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSettings({listField(closedGroupsKey, collapsedGroups),
                                                                    listField(closedMetasKey, collapsedMetas),
                                                                    listField(sortedGroupsKey, groupOrder)});
}

void VeskRoster::saveRoster(VeskAccountConnection *account)
{
    if (!account)
        return;
    // operator[] adds an empty table for an unknown account, and every entry of the table is
    // passed to the write.
    d->writeBuddyList(account->getUid(), account->getProtocolName(), d->accounts[account].values());
}

VeskBuddyContact VeskRoster::detachedContact(const QString &id, const QString &display, const QString &group)
{
    // Built with no account and a default presence, the contact is in no table and not in the
    // tree.
    VeskBuddyContact contact(nullptr, id, display, VeskPresence(), VeskSubscriptionType());
    // As for stored contacts: the parent carries the name and does not hold the contact.
    VeskBuddyGroup placeholder(group);
    placeholder.addBuddy(contact);
    placeholder.removeAt(0);
    return contact;
}

VeskBuddyCustom VeskRoster::detachedCustom(const QString &display, const QString &group, const QString &subType,
                                           const QString &ownerId, const QHash<QString, VeskArg> &attribs,
                                           const QString &presenceIconPath)
{
    // The description and avatar path are empty; only the presence icon is kept.
    VeskBuddyCustom item(display, subType, ownerId, attribs, QString(), presenceIconPath, QString());
    VeskBuddyGroup placeholder(group);
    placeholder.addBuddy(item);
    placeholder.removeAt(0);
    return item;
}

VeskBuddyContact VeskRosterPrivate::makeDetachedContact(const QString &id, const QString &display,
                                                        const QString &group)
{
    // Private code reaches the same detached form as the public helper.
    return VeskRoster::detachedContact(id, display, group);
}

VeskBuddyCustom VeskRosterPrivate::makeDetachedCustom(const QString &display, const QString &group,
                                                      const QString &subType, const QString &ownerId,
                                                      const QHash<QString, VeskArg> &attribs,
                                                      const QString &presenceIconPath)
{
    // Forwards unchanged, so detached items from either class are built alike.
    return VeskRoster::detachedCustom(display, group, subType, ownerId, attribs, presenceIconPath);
}
