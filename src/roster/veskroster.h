#pragma once

#include "vesk_roster_export.h"

#include "veskbuddy.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskbuddyresource.h"
#include "veskbuddytemporary.h"
#include "veskfield.h"
#include "veskplugin.h"
#include "veskpresence.h"
#include "vesksubscriptiontype.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class VeskAccountConnection;
class VeskRosterPrivate;

// The roster: every account's contacts and temporary contacts, the groups and meta
// contacts they sit in and the custom items of plug-ins, as one tree of buddy handles.
// It is the internal plug-in "__VeskPluginRoster" and announces every change of the tree
// on the bus. One object per process, used from the bus's thread only.
class VESK_ROSTER_EXPORT VeskRoster : public VeskPlugin
{
public:
    // Creates, enters in the plug-in manager and loads the roster on first use.
    static VeskRoster *getInstance();
    ~VeskRoster() override;

    QString name() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;
    // Registers the roster's signals and connects to the core's account and plug-in
    // signals; false when a connection could not be made.
    bool load() override;
    void unload() override;

    // Contacts, temporary contacts and custom items.
    VeskBuddyContact addContact(VeskAccountConnection *account, const QString &id, const QString &display,
                                const VeskPresence &presence, const QString &group, const QString &meta,
                                const VeskSubscriptionType &subscription);
    VeskBuddyTemporary addTemporaryContact(VeskAccountConnection *account, const QString &id,
                                           const VeskPresence &presence);
    VeskBuddyCustom addCustom(const QString &display, const QString &group, const QString &subType,
                              const QString &ownerId, const QHash<QString, VeskArg> &attribs,
                              const QString &description, const QString &presenceIconPath, const QString &avatarPath);
    // Every operation below given a handle of an item no longer in the tree (removed, or its
    // account gone) does nothing.
    // Local data only: the server is not told.
    void updateContact(const VeskBuddyContact &contact, const QList<VeskField> &fields);
    void updateContact(const VeskBuddyContact &contact, const QString &display, const QString &group,
                       const QString &meta, const QList<VeskField> &fields, const QStringList &tags);
    // A valid resource is merged into the contact's resources; an invalid one sets the presence.
    void updateContactPresence(const VeskBuddyContact &contact, const VeskPresence &presence,
                               const VeskBuddyResource &resource);
    void updateContactAttrib(const VeskBuddyContact &contact, const QString &name, const VeskArg &value);
    void updateContactAvatar(const VeskBuddyContact &contact, const QString &path);
    void updateContactLocalAvatar(const VeskBuddyContact &contact, const QString &path);
    void removeContactAvatar(const VeskBuddyContact &contact);
    void updateContactSubscription(const VeskBuddyContact &contact, const VeskSubscriptionType &subscription);
    void clearContactResources(const VeskBuddyContact &contact);
    void removeContact(const VeskBuddyContact &contact);
    void removeTemporary(const VeskBuddyTemporary &temporary);
    void removeCustom(const VeskBuddyCustom &custom);
    // Stores the owner's items again after the caller changed one.
    void updateCustom(const VeskBuddyCustom &custom);

    // Groups and meta contacts.
    VeskBuddyGroup addGroup(const QString &name);
    VeskBuddyMeta addMeta(const QString &meta, const QString &group);
    void changeGroup(const VeskBuddy &buddy, const QString &group);
    // False when refused: the name belongs to a non-empty sibling, the kind cannot be renamed,
    // or the handle is of an item no longer in the tree.
    bool renameBuddy(const VeskBuddy &buddy, const QString &name);
    void upGroup(const VeskBuddyGroup &group);
    void downGroup(const VeskBuddyGroup &group);

    // Look-ups; ids are compared by the account protocol's full id, without regard to case.
    VeskBuddy getContactById(const QString &id, VeskAccountConnection *account) const;
    bool contactExists(const QString &id, VeskAccountConnection *account) const;
    // A null account stands for every account.
    QList<VeskBuddy> getBuddiesForAccount(VeskAccountConnection *account) const;
    QList<VeskBuddy> getBuddiesWithDisplayName(const QString &name, VeskAccountConnection *account) const;
    QList<VeskBuddyMeta> getMetas() const;
    QStringList getGroupsNames() const;
    QList<VeskBuddyCustom> getCustomBuddies() const;
    // The most recently added first.
    QList<VeskBuddyCustom> getCustomBuddiesByOwner(const QString &ownerId) const;
    bool isEmpty() const;

    // Writes the account's roster file; a null account is ignored.
    void saveRoster(VeskAccountConnection *account);

    static VeskRoster *instance;

private:
    friend class VeskRosterPrivate;

    VeskRoster();
    Q_DISABLE_COPY(VeskRoster)

    // Receivers of the core signals.
    void accountEnabled(const QString &ownerId, QList<VeskArg> &args);
    void accountDisabled(const QString &ownerId, QList<VeskArg> &args);
    void pluginLoaded(const QString &ownerId, QList<VeskArg> &args);
    void pluginUnloaded(const QString &ownerId, QList<VeskArg> &args);

    void emitBuddy(const QString &signal, const VeskBuddy &buddy);
    void emitBuddies(const QString &signal, const VeskBuddy &parent, const VeskBuddy &child);

    // The work behind VeskRosterPrivate's operations that change items: only this class
    // may write into buddy records.
    // Whether the item is in the tree now, not a handle of one that has left it.
    bool isInRoster(const VeskBuddy &buddy) const;
    void removeFromRoster(const VeskBuddy &buddy);
    void moveToGroup(const VeskBuddy &buddy, const QString &group);
    void dropMeta(const VeskBuddyMeta &meta);
    void dropGroupWhenEmpty(const VeskBuddyGroup &group);
    void updateMetaCurrentBuddy(const VeskBuddyMeta &meta);
    void setBuddyExpanded(const VeskBuddy &buddy, bool expanded);
    void updateContactData(const VeskBuddyContact &contact, const QString &display, const QString &group,
                           const QString &meta, const QList<VeskField> &fields, const QStringList &tags);
    void updateContactExtraInfo(VeskBuddyContact contact, const QList<VeskField> &fields);
    void updateChildItems(const VeskBuddy &buddy);
    void tellProtocolUpdated(const VeskBuddyContact &contact);
    void breakCycles();
    // Stored items come back detached, under placeholder parents that only carry names.
    QList<VeskBuddyContact> readStoredContacts(const QString &path, VeskAccountConnection *account);
    QList<VeskBuddyCustom> readStoredCustoms(const QString &path, const QString &ownerId);
    void restoreContacts(VeskAccountConnection *account, const QStringList &ids);
    static VeskBuddyContact detachedContact(const QString &id, const QString &display, const QString &group);
    static VeskBuddyCustom detachedCustom(const QString &display, const QString &group, const QString &subType,
                                          const QString &ownerId, const QHash<QString, VeskArg> &attribs,
                                          const QString &presenceIconPath);

    VeskRosterPrivate *d;
};
