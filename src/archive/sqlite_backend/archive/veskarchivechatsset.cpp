/*
 * Holds the open conversations in memory, keyed by Chats.ID, so the archive module can check
 * membership, look up user indexes and track whether the time is written without querying the
 * file. Each accessor looks the conversation up once and changes only that entry.
 */
#include "veskarchivechatsset.h"

namespace VeskArchive {

bool VeskArchiveChatsSet::addChat(int index, int ownerIndex, const QString &ownerUid, const QString &protocolId,
                                  const QDateTime &startTime, int type)
{
    // A second add with the same ID leaves the first conversation's owner, start time and
    // recipients untouched.
    if (m_chats.contains(index))
        return false;
    m_chats.insert(index, VeskArchiveChat(index, ownerIndex, ownerUid, protocolId, startTime, type));
    return true;
}

bool VeskArchiveChatsSet::removeChat(int index)
{
    // A hash holds each key at most once, so the count removed is 0 or 1.
    return m_chats.remove(index) > 0;
}

bool VeskArchiveChatsSet::isChat(int index) const
{
    return m_chats.contains(index);
}

bool VeskArchiveChatsSet::isSetChatTime(int index) const
{
    const auto it = m_chats.constFind(index);
    return it != m_chats.constEnd() && it->isSetTime();
}

// Marks only the cache; the caller writes Chats.Time itself.
void VeskArchiveChatsSet::setChatTime(int index)
{
    const auto it = m_chats.find(index);
    if (it != m_chats.end())
        it->setTime();
}

QDateTime VeskArchiveChatsSet::getChatStartTime(int index) const
{
    const auto it = m_chats.constFind(index);
    return it == m_chats.constEnd() ? QDateTime() : it->getStartTime();
}

QString VeskArchiveChatsSet::getChatProtocol(int index) const
{
    const auto it = m_chats.constFind(index);
    return it == m_chats.constEnd() ? QString() : it->getOwnerProtocol();
}

int VeskArchiveChatsSet::getChatOwnerIndex(int index) const
{
    const auto it = m_chats.constFind(index);
    return it == m_chats.constEnd() ? 0 : it->getOwnerIndex();
}

int VeskArchiveChatsSet::getUserIndexFromChat(int index, const QString &uid) const
{
    const auto it = m_chats.constFind(index);
    if (it == m_chats.constEnd())
        return 0;
    // The owner is checked first, so a UID that is both owner and recipient resolves to the
    // owner's index.
    if (uid == it->getOwnerID())
        return it->getOwnerIndex();
    return it->getRecipientIndex(uid);
}

bool VeskArchiveChatsSet::isUserInChat(int index, const QString &uid) const
{
    const auto it = m_chats.constFind(index);
    // The owner counts as a member without being among the recipients.
    return it != m_chats.constEnd() && (uid == it->getOwnerID() || it->isRecipient(uid));
}

bool VeskArchiveChatsSet::addRecipientToChat(int index, int userIndex, const QString &uid)
{
    const auto it = m_chats.find(index);
    // Fails when the conversation is absent, or when the conversation refuses a UID or index it
    // already holds.
    return it != m_chats.end() && it->addRecipient(userIndex, uid);
}

void VeskArchiveChatsSet::setChatRoom(int index, const QString &roomId)
{
    const auto it = m_chats.find(index);
    if (it != m_chats.end())
        it->setRoomID(roomId);
}

QString VeskArchiveChatsSet::getChatRoom(int index) const
{
    const auto it = m_chats.constFind(index);
    return it == m_chats.constEnd() ? QString() : it->getRoomID();
}

// Forgets every open conversation, including whether its time was written.
void VeskArchiveChatsSet::clear()
{
    m_chats.clear();
}

} // namespace VeskArchive
