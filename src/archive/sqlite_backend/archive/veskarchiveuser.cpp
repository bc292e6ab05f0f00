#include "veskarchiveuser.h"

namespace VeskArchive {

VeskArchiveUser::VeskArchiveUser(int index, const QString &uid, const QString &protocolId, int ownerIndex)
    : m_index(index)
    , m_uid(ownedText(uid))
    , m_protocolId(ownedText(protocolId))
    , m_ownerIndex(ownerIndex)
{ }

} // namespace VeskArchive
