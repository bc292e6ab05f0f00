#include "veskarchivetransactionguard.h"

#include "veskdbconnection.h"

namespace VeskArchive {

VeskArchiveTransactionGuard::VeskArchiveTransactionGuard(const VeskDatabase::VeskDBConnection *connection, bool begin)
    : m_connection(connection)
{
    if (begin)
        transaction();
}

VeskArchiveTransactionGuard::~VeskArchiveTransactionGuard()
{
    rollback();
}

void VeskArchiveTransactionGuard::transaction()
{
    if (!m_connection)
        return;
    m_connection->exec(QStringLiteral("BEGIN TRANSACTION"));
    m_active = true;
}

void VeskArchiveTransactionGuard::commit()
{
    if (!m_connection || !m_active)
        return;
    m_connection->exec(QStringLiteral("COMMIT TRANSACTION"));
    m_active = false;
}

void VeskArchiveTransactionGuard::rollback()
{
    if (!m_connection || !m_active)
        return;
    m_connection->exec(QStringLiteral("ROLLBACK TRANSACTION"));
    m_active = false;
}

} // namespace VeskArchive
