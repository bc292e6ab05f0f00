/*
 * Wraps one transaction on a connection: the constructor may begin it, commit() ends it, and the
 * destructor rolls back whatever is still active, so leaving the scope early undoes the writes.
 * m_active keeps commit and rollback off a transaction the guard never began or has already ended.
 * With a null connection, every call does nothing.
 */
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

bool VeskArchiveTransactionGuard::commit()
{
    if (!m_connection || !m_active)
        return false;
    if (m_connection->exec(QStringLiteral("COMMIT TRANSACTION")) == -1) {
        // The database may have ended the transaction itself already; a rollback then
        // fails harmlessly.
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void VeskArchiveTransactionGuard::rollback()
{
    if (!m_connection || !m_active)
        return;
    m_connection->exec(QStringLiteral("ROLLBACK TRANSACTION"));
    m_active = false;
}

} // namespace VeskArchive
