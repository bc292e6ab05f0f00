#pragma once

#include "vesk_archive_module_export.h"

#include "veskarchivebuddy.h"
#include "veskarchiveuser.h"

#include <QHash>
#include <QList>
#include <QString>

namespace VeskArchive {

// The mirror of the Users table: at most one user per (UID, protocol id, owner index)
// and per row index, found either way through a hash.
class VESK_ARCHIVE_MODULE_EXPORT VeskArchiveUsersSet
{
public:
    // False, and nothing stored, when the key or the index is taken.
    bool addUser(int index, const QString &uid, const QString &protocolId, int ownerIndex);
    // 0 when there is no such user.
    int getUserIndex(const QString &uid, const QString &protocolId, int ownerIndex) const;
    // Writes through the pointers that are not null; false when no user has the index.
    bool getUserData(int index, QString *uid, QString *protocolId, int *ownerIndex) const;
    bool isUser(const QString &uid, const QString &protocolId, int ownerIndex) const;
    bool isUser(int index) const;
    void clear();
    int count() const { return m_users.size(); }
    // Every correspondent with the UID of its own account, in no defined order.
    QList<VeskArchiveBuddy> getBuddies() const;

    static QString generateKey(const QString &uid, const QString &protocolId, int ownerIndex);

private:
    const VeskArchiveUser *findUser(int index) const;

    QHash<QString, VeskArchiveUser> m_users;
    QHash<int, QString> m_keysByIndex;
};

} // namespace VeskArchive
