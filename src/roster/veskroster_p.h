#pragma once

#include "vesk_roster_export.h"

#include "veskroster.h"

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>

class VeskAccountConnection;
class VeskProtocol;

// The roster's tables, and the operations that other parts of the program reach through
// VeskRosterPrivate::instance: the application, the profile importer, the GUI plug-in and
// the roster view.
class VESK_ROSTER_EXPORT VeskRosterPrivate
{
public:
    explicit VeskRosterPrivate(VeskRoster *owner);

    // Stored forms: the group settings, the account roster files and the custom-item files.
    void readGroupsAndMetas();
    void writeGroupsAndMetas();
    // Static: they need only the loaded profile's folders, not a live roster.
    static void writeBuddyList(const QString &uid, const QString &protocol, const QList<VeskBuddy> &buddies);
    // Detached contacts whose parents are placeholders that only carry the stored names.
    QList<VeskBuddyContact> readBuddyList(const QString &uid, const QString &protocol, VeskAccountConnection *account);
    static void writeCustomBuddyList(const QString &ownerId, const QList<VeskBuddyCustom> &items);
    // Detached items for roster files written without a live roster (the profile importer):
    // no account, an empty presence and subscription, and a placeholder parent group that
    // only carries the name. Extra information is set on the contact afterwards.
    static VeskBuddyContact makeDetachedContact(const QString &id, const QString &display, const QString &group);
    static VeskBuddyCustom makeDetachedCustom(const QString &display, const QString &group, const QString &subType,
                                              const QString &ownerId, const QHash<QString, VeskArg> &attribs,
                                              const QString &presenceIconPath);
    void writeCustomBuddies(const QString &ownerId);
    QList<VeskBuddyCustom> readCustomBuddyList(const QString &ownerId);

    // Tree maintenance.
    void removeFromRoster(const VeskBuddy &buddy);
    void changeGroup(const VeskBuddy &buddy, const QString &group);
    // Drops from the group order the names of groups that do not exist.
    void updateGroups();
    // Tells the protocols about every contact below a group or meta contact.
    void updateChildItems(const VeskBuddy &buddy);
    void updateMetaCurrentBuddy(const VeskBuddyMeta &meta);
    void exportMetaContacts();
    bool canMoveUpGroup(const VeskBuddyGroup &group) const;
    bool canMoveDownGroup(const VeskBuddyGroup &group) const;
    // Groups and meta contacts only.
    void setBuddyExpanded(const VeskBuddy &buddy, bool expanded);
    void updateContactData(const VeskBuddyContact &contact, const QString &display, const QString &group,
                           const QString &meta, const QList<VeskField> &fields, const QStringList &tags);
    // Keeps only the fields that differ from the protocol's template.
    void updateContactExtraInfo(VeskBuddyContact contact, const QList<VeskField> &fields);

    // Account, plug-in and profile events.
    void fixContacts(VeskAccountConnection *account, const QStringList &ids);
    void removePluginCustomBuddies(const QString &ownerId);
    // Empties the tree of the unloaded profile.
    void clear();

    // The key of an id in an account's table: the protocol's full id, lower-cased.
    static QString normalizedKey(VeskAccountConnection *account, const QString &id);
    static VeskProtocol *protocolOf(VeskAccountConnection *account);
    // True when a copy of the order, sorted by lower-cased names, equals it.
    bool isGroupOrderSorted() const;

    QHash<QString, VeskBuddyGroup> groups;
    QStringList groupOrder;
    QList<VeskBuddyMeta> metas;
    QMultiHash<QString, VeskBuddyCustom> customs;
    QStringList closedGroups;
    QStringList closedMetas;
    QHash<VeskAccountConnection *, QHash<QString, VeskBuddy>> accounts;
    // Contacts and temporary contacts by the name they show (a contact without one shows its
    // id), so a lookup by name scans no table. Entered when an entry enters its account's
    // table or is renamed; an entry that has left or shows another name is dropped when a
    // lookup meets it.
    void indexDisplay(const VeskBuddy &buddy);
    QHash<QString, QList<VeskBuddy>> byDisplay;
    // The owner whose stored items are being handed back: its file is written once, after
    // the last of them, not once per item.
    QString restoringOwner;
    bool restoredWritePending = false;
    VeskRoster *owner;

    static VeskRosterPrivate *instance;
};
