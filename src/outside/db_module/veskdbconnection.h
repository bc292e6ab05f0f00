#pragma once

#include "vesk_db_module_export.h"

#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace VeskDatabase {

class VeskDBResult;

// One connection to an SQLite file. The file is shared with other threads and
// processes: it runs in WAL mode, waits for a busy file instead of failing at once,
// and the connection serialises its own use by several threads. Its statements may call
// casefold(text) and foldedlike(pattern, text), which fold the case of every letter, not
// of ASCII letters alone (VeskCaseFolding).
class VESK_DB_MODULE_EXPORT VeskDBConnection
{
public:
    VeskDBConnection(const QString &path, bool readOnly);
    virtual ~VeskDBConnection();

    VeskDBConnection(const VeskDBConnection &) = delete;
    VeskDBConnection &operator=(const VeskDBConnection &) = delete;

    virtual QString databasePath() const;
    // True when the connection is open afterwards (also when it already was).
    virtual bool open();
    virtual void close();
    // Runs exactly one statement: the rows changed by an INSERT, UPDATE or DELETE,
    // 0 for any other statement, -1 on failure or on a closed connection.
    virtual int exec(const QString &sql) const;
    // Runs one statement and returns all its rows (the caller deletes them), or null on
    // failure or on a closed connection.
    virtual VeskDBResult *query(const QString &sql) const;
    // The row id of the last row inserted on this connection; -1 when there is none.
    virtual int lastInsertId() const;
    // The same with the values bound, in order, to the statement's "?" parameters: a
    // string as text, a number as a number, a byte array as a blob, an invalid QVariant
    // as NULL.
    virtual int exec(const QString &sql, const QVariantList &values) const;
    virtual VeskDBResult *query(const QString &sql, const QVariantList &values) const;

    bool isOpen() const { return m_db != nullptr; }

private:
    sqlite3_stmt *prepare(const QString &sql, const QVariantList &values) const;

    QString m_path;
    bool m_readOnly;
    sqlite3 *m_db = nullptr;
};

} // namespace VeskDatabase
