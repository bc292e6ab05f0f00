#pragma once

#include "vesk_db_module_export.h"

#include <QString>

namespace VeskDatabase {

class VeskDBConnection;

class VESK_DB_MODULE_EXPORT VeskDBModule
{
public:
    // A new, still closed connection to the SQLite file at path; the caller owns it.
    // With readOnly the file is opened for reading only and never created.
    static VeskDBConnection *getDBConnection(const QString &path, bool readOnly);
};

} // namespace VeskDatabase
