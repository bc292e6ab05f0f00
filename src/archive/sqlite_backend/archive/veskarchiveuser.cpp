/*
 * Builds one Users row value from its row index, UID, protocol id and owner index.
 */
#include "veskarchiveuser.h"

namespace VeskArchive {

VeskArchiveUser::VeskArchiveUser(int index, const QString &uid, const QString &protocolId, int ownerIndex)
    : m_index(index)
    , m_uid(uid)
    , m_protocolId(protocolId)
    , m_ownerIndex(ownerIndex)
{ }

} // namespace VeskArchive
