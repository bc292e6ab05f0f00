#pragma once

#include "vesk_data_export.h"

#include "veskbuddy.h"

class VeskBuddyContact;
class VeskBuddyGroupPrivate;
class VeskBuddyMeta;

// A roster group: meta-contacts, contacts, temporary contacts and custom entries in order.
// Groups do not nest. A group and its children keep each other alive until removeBuddy.
class VESK_DATA_EXPORT VeskBuddyGroup : public VeskBuddy
{
public:
    VeskBuddyGroup();
    VeskBuddyGroup(const VeskBuddyGroup &other) = default;
    // Invalid unless the handle is a group.
    VeskBuddyGroup(const VeskBuddy &other);
    VeskBuddyGroup &operator=(const VeskBuddyGroup &other) = default;
    ~VeskBuddyGroup() override;

    bool isExpanded() const;
    // -1 for an invalid group.
    int childCount() const;
    // Contacts that are not unavailable, plus meta-contacts with one such contact.
    int onlineChildCount() const;
    bool containsBuddy(const VeskBuddy &buddy) const;
    // A child, or a child of one of the child meta-contacts.
    bool containsContact(const VeskBuddyContact &contact) const;
    bool containsMeta(const QString &name) const;
    VeskBuddy buddyAt(int index) const;

protected:
    friend class VeskRoster;
    friend class VeskBuddyTree;

    explicit VeskBuddyGroup(const QString &name);

    // Takes a contact or custom entry out of its former parent first. Refuses groups.
    bool addBuddy(const VeskBuddy &buddy);
    // Cuts the child's link back to this group; the number of entries removed, -1 for an invalid group.
    int removeBuddy(const VeskBuddy &buddy);
    // Leaves the child's link back untouched.
    VeskBuddy removeAt(int index);
    // The meta-contact made earlier under this name, else a new one appended to the children.
    VeskBuddyMeta addMeta(const QString &name);
    void setExpanded(bool expanded);

private:
    VeskBuddyGroupPrivate *data() const;
};

VESK_DATA_EXPORT QDebug operator<<(QDebug debug, const VeskBuddyGroup &group);
