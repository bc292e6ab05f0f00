#pragma once

#include "vesk_data_export.h"

#include "veskarg.h"
#include "veskbuddy.h"
#include "veskbuddyresource.h"
#include "veskfield.h"
#include "veskpresence.h"
#include "vesksubscriptiontype.h"

#include <QHash>
#include <QList>
#include <QStringList>

class VeskAccountConnection;
class VeskBuddyContactPrivate;

// A contact of an account, with presence, resources, subscription and extra fields.
class VESK_DATA_EXPORT VeskBuddyContact : public VeskBuddy
{
public:
    VeskBuddyContact();
    VeskBuddyContact(const VeskBuddyContact &other) = default;
    // Invalid unless the handle is a contact.
    VeskBuddyContact(const VeskBuddy &other);
    VeskBuddyContact &operator=(const VeskBuddyContact &other) = default;
    ~VeskBuddyContact() override;

    QString getId() const;
    VeskAccountConnection *getAccount() const;
    VeskBuddy getParent() const;
    // The display name, or the id when the name is empty.
    QString getDisplay() const override;
    VeskPresence getPresence() const;
    VeskSubscriptionType getSubscription() const;
    // The subscription's icon wins over the presence's.
    QString getPresenceIcon() const;
    // The locally chosen avatar wins over the server's.
    QString getAvatarPath() const;
    QString getLocalAvatarPath() const;
    QString getServerAvatarPath() const;
    QList<VeskBuddyResource> getResources() const;
    // The first resource of the highest priority; invalid when none is valid.
    VeskBuddyResource getActiveResource() const;
    QStringList getTags() const;
    QList<VeskField> getExtraInfo() const;
    void setFieldValues(const QList<VeskField> &fields);

    // A null argument when absent.
    VeskArg getAttrib(const QString &name) const;
    QHash<QString, VeskArg> getAttribs() const;
    void setAttrib(const QString &name, const VeskArg &value);
    void setAttribs(const QHash<QString, VeskArg> &attribs);
    void removeAttrib(const QString &name);

protected:
    friend class VeskRoster;
    friend class VeskBuddyTree;

    VeskBuddyContact(VeskAccountConnection *account, const QString &id, const QString &display,
                     const VeskPresence &presence, const VeskSubscriptionType &subscription);

    void setPresence(const VeskPresence &presence);
    void setSubscription(const VeskSubscriptionType &subscription);
    void setResources(const QList<VeskBuddyResource> &resources);
    void setServerAvatarPath(const QString &path);
    void setLocalAvatarPath(const QString &path);
    void setTags(const QStringList &tags);

private:
    VeskBuddyContactPrivate *data() const;
};

VESK_DATA_EXPORT QDebug operator<<(QDebug debug, const VeskBuddyContact &contact);
