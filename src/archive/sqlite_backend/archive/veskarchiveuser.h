#pragma once

#include "vesk_archive_module_export.h"

#include <QString>

namespace VeskArchive {

// One row of Users: an own account (owner index 0) or a correspondent archived under
// the own account whose row index is the owner index.
class VESK_ARCHIVE_MODULE_EXPORT VeskArchiveUser
{
public:
    VeskArchiveUser() = default;
    VeskArchiveUser(int index, const QString &uid, const QString &protocolId, int ownerIndex);

    int getIndex() const { return m_index; }
    QString getID() const { return m_uid; }
    QString getProtocolID() const { return m_protocolId; }
    int getOwnerIndex() const { return m_ownerIndex; }

private:
    int m_index = 0;
    QString m_uid;
    QString m_protocolId;
    int m_ownerIndex = 0;
};

} // namespace VeskArchive
