/*
 * Handle for a contact outside the roster. Anyone may read its id, presence, account, resources
 * and group, while creating and updating it is left to the roster and the tree helper as friends.
 */
#pragma once

#include "vesk_data_export.h"

#include "veskbuddy.h"
#include "veskbuddyresource.h"
#include "veskpresence.h"

#include <QList>

class VeskAccountConnection;
class VeskBuddyGroup;
class VeskBuddyTemporaryPrivate;

// Someone outside the roster, for instance a stranger who writes; shown by id.
class VESK_DATA_EXPORT VeskBuddyTemporary : public VeskBuddy
{
public:
    VeskBuddyTemporary();
    VeskBuddyTemporary(const VeskBuddyTemporary &other) = default;
    // Invalid unless the handle is a temporary contact.
    VeskBuddyTemporary(const VeskBuddy &other);
    VeskBuddyTemporary &operator=(const VeskBuddyTemporary &other) = default;
    ~VeskBuddyTemporary() override;

    QString getId() const;
    VeskPresence getPresence() const;
    VeskAccountConnection *getAccount() const;
    QList<VeskBuddyResource> getResources() const;
    // An invalid group when none was given or after that group's removeBuddy cleared the link.
    VeskBuddyGroup getGroup() const;

protected:
    friend class VeskRoster;
    friend class VeskBuddyTree;

    // Only records the group on the new record; the entry joins that group's children through
    // VeskBuddyGroup::addBuddy.
    VeskBuddyTemporary(VeskAccountConnection *account, const QString &id, const VeskPresence &presence,
                       const VeskBuddyGroup &group);

    void setPresence(const VeskPresence &presence);
    void setResources(const QList<VeskBuddyResource> &resources);

private:
    VeskBuddyTemporaryPrivate *data() const;
};

VESK_DATA_EXPORT QDebug operator<<(QDebug debug, const VeskBuddyTemporary &temporary);
