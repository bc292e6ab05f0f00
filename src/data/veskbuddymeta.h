#pragma once

#include "vesk_data_export.h"

#include "veskbuddy.h"

#include <QList>

class VeskBuddyContact;
class VeskBuddyGroup;
class VeskBuddyMetaPrivate;

// Several contacts (and custom entries) shown as one person.
class VESK_DATA_EXPORT VeskBuddyMeta : public VeskBuddy
{
public:
    VeskBuddyMeta();
    VeskBuddyMeta(const VeskBuddyMeta &other) = default;
    // Invalid unless the handle is a meta-contact.
    VeskBuddyMeta(const VeskBuddy &other);
    VeskBuddyMeta &operator=(const VeskBuddyMeta &other) = default;
    ~VeskBuddyMeta() override;

    bool isExpanded() const;
    int childCount() const;
    int onlineChildCount() const;
    bool containsContact(const VeskBuddyContact &contact) const;
    QList<VeskBuddy> getBuddies() const;
    VeskBuddyGroup getGroup() const;
    // The chosen contact, else the first child, else an invalid handle.
    VeskBuddy getCurrentBuddy() const;

protected:
    friend class VeskRoster;
    friend class VeskBuddyTree;
    // Groups make the meta-contacts of their index.
    friend class VeskBuddyGroup;

    explicit VeskBuddyMeta(const QString &name);

    // Contacts and custom entries only; they leave their former parent first.
    bool addBuddy(const VeskBuddy &buddy);
    // The child keeps its link back; the number of entries removed, -1 for an invalid meta-contact.
    int removeBuddy(const VeskBuddy &buddy);
    void setExpanded(bool expanded);
    void setCurrentBuddy(const VeskBuddy &buddy);
    void setGroup(const VeskBuddyGroup &group);

private:
    VeskBuddyMetaPrivate *data() const;
};

VESK_DATA_EXPORT QDebug operator<<(QDebug debug, const VeskBuddyMeta &meta);
