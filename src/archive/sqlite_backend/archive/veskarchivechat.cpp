/*
 * Holds one open conversation's owner and recipients. addRecipient keeps two hashes in step, one
 * from UID to index and one from index to UID, so a recipient can be checked by either key.
 */
#include "veskarchivechat.h"

namespace VeskArchive {

VeskArchiveChat::VeskArchiveChat(int index, int ownerIndex, const QString &ownerUid, const QString &protocolId,
                                 const QDateTime &startTime, int type)
    : m_index(index)
    , m_owner(ownerIndex, ownerUid, protocolId, 0)
    , m_startTime(startTime)
    , m_type(type)
{ }

bool VeskArchiveChat::isRecipient(const QString &uid) const
{
    return m_recipients.contains(uid);
}

bool VeskArchiveChat::isRecipient(int index) const
{
    return m_recipientsByIndex.contains(index);
}

int VeskArchiveChat::getRecipientIndex(const QString &uid) const
{
    return m_recipients.value(uid, 0);
}

bool VeskArchiveChat::addRecipient(int index, const QString &uid)
{
    // Refusing a UID or an index that is already present keeps the two hashes one-to-one.
    if (isRecipient(uid) || isRecipient(index))
        return false;
    m_recipients.insert(uid, index);
    m_recipientsByIndex.insert(index, uid);
    return true;
}

} // namespace VeskArchive
