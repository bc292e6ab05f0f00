/*
 * Gives an archived correspondent its identity. Equality and qHash both use only the id, protocol
 * id and owner id, never the display name, so buddies that differ only in display name count as
 * one key in a QHash or QSet.
 */
#include "veskarchivebuddy.h"

#include <QHash>

VeskArchiveBuddy::VeskArchiveBuddy(const QString &id, const QString &protocolId, const QString &ownerId)
    : m_id(id)
    , m_protocolId(protocolId)
    , m_ownerId(ownerId)
{ }

bool VeskArchiveBuddy::operator==(const VeskArchiveBuddy &other) const
{
    return m_id == other.m_id && m_protocolId == other.m_protocolId && m_ownerId == other.m_ownerId;
}

uint qHash(const VeskArchiveBuddy &buddy)
{
    return qHash(QString(buddy.getID() + buddy.getProtocolID() + buddy.getOwnerId()));
}
