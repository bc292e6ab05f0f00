#pragma once

#include "vesk_archive_module_export.h"

namespace VeskDatabase {
class VeskDBConnection;
}

namespace VeskArchive {

// One transaction that is rolled back unless committed before the guard ends.
class VESK_ARCHIVE_MODULE_EXPORT VeskArchiveTransactionGuard
{
public:
    VeskArchiveTransactionGuard(const VeskDatabase::VeskDBConnection *connection, bool begin);
    ~VeskArchiveTransactionGuard();

    VeskArchiveTransactionGuard(const VeskArchiveTransactionGuard &) = delete;
    VeskArchiveTransactionGuard &operator=(const VeskArchiveTransactionGuard &) = delete;

    void transaction();
    // False when the transaction was not written (a full disk, a lost lock): it is rolled
    // back then, and the caller must not act as if its rows were stored.
    bool commit();
    void rollback();

private:
    const VeskDatabase::VeskDBConnection *m_connection;
    bool m_active = false;
};

} // namespace VeskArchive
