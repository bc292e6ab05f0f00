/*
 * Keeps users in two hashes that must agree. m_users maps the generated key to the user, and
 * m_keysByIndex maps the row index to that key. addUser writes both or neither, lookups by index
 * go through the key, and clear empties both.
 */
#include "veskarchiveusersset.h"

namespace VeskArchive {

QString VeskArchiveUsersSet::generateKey(const QString &uid, const QString &protocolId, int ownerIndex)
{
    // Concatenates with no separator: UID "alice", protocol "xmpp" and owner 3 give "alicexmpp3".
    return uid + protocolId + QString::number(ownerIndex);
}

bool VeskArchiveUsersSet::addUser(int index, const QString &uid, const QString &protocolId, int ownerIndex)
{
    const QString key = generateKey(uid, protocolId, ownerIndex);
    // Checking both hashes before inserting keeps them in step; a duplicate key or index leaves
    // the set unchanged.
    if (m_users.contains(key) || m_keysByIndex.contains(index))
        return false;
    m_users.insert(key, VeskArchiveUser(index, uid, protocolId, ownerIndex));
    m_keysByIndex.insert(index, key);
    return true;
}

int VeskArchiveUsersSet::getUserIndex(const QString &uid, const QString &protocolId, int ownerIndex) const
{
    const auto it = m_users.constFind(generateKey(uid, protocolId, ownerIndex));
    return it == m_users.constEnd() ? 0 : it->getIndex();
}

const VeskArchiveUser *VeskArchiveUsersSet::findUser(int index) const
{
    const auto key = m_keysByIndex.constFind(index);
    if (key == m_keysByIndex.constEnd())
        return nullptr;
    const auto it = m_users.constFind(*key);
    // An index whose key has no user in m_users also counts as missing.
    return it == m_users.constEnd() ? nullptr : &*it;
}

bool VeskArchiveUsersSet::getUserData(int index, QString *uid, QString *protocolId, int *ownerIndex) const
{
    const VeskArchiveUser *user = findUser(index);
    if (!user)
        return false;
    if (uid)
        *uid = user->getID();
    if (protocolId)
        *protocolId = user->getProtocolID();
    if (ownerIndex)
        *ownerIndex = user->getOwnerIndex();
    return true;
}

bool VeskArchiveUsersSet::isUser(const QString &uid, const QString &protocolId, int ownerIndex) const
{
    return m_users.contains(generateKey(uid, protocolId, ownerIndex));
}

bool VeskArchiveUsersSet::isUser(int index) const
{
    return m_keysByIndex.contains(index);
}

void VeskArchiveUsersSet::clear()
{
    m_users.clear();
    m_keysByIndex.clear();
}

QList<VeskArchiveBuddy> VeskArchiveUsersSet::getBuddies() const
{
    QList<VeskArchiveBuddy> buddies;
    for (const VeskArchiveUser &user : m_users) {
        // Owner index 0 marks an own account, which is not a buddy.
        if (user.getOwnerIndex() == 0)
            continue;
        QString ownerUid;
        // If the owner's index is not in the set, ownerUid stays empty and the buddy is still
        // listed.
        getUserData(user.getOwnerIndex(), &ownerUid, nullptr, nullptr);
        buddies.append(VeskArchiveBuddy(user.getID(), user.getProtocolID(), ownerUid));
    }
    return buddies;
}

} // namespace VeskArchive
