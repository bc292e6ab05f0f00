/*
 * Wraps one SQLite connection. open sets it up, WAL journaling for writing connections and a
 * schema read for read-only ones, and installs the case-folding functions. Each exec or query
 * prepares exactly one statement, binds one value per parameter and steps it to the end. exec
 * gives the rows changed or -1, query a new VeskDBResult of every cell as text or null; failures
 * go no further than that return value.
 */
#include "veskdbconnection.h"

#include "veskcasefolding.h"
#include "veskdbresult.h"

#include <QFile>

#include <sqlite3.h>

#include <limits>

namespace VeskDatabase {

namespace {

// Another connection's lock is waited on for up to five seconds before a step fails as busy.
const int busyTimeoutMs = 5000;

// Whether the statement's text starts with a keyword whose statement changes rows, so
// that sqlite3_changes() speaks of it (it keeps the count of an earlier statement
// across DDL).
bool changesRows(const char *sql)
{
    const QByteArray text = QByteArray(sql).trimmed();
    int end = 0;
    while (end < text.size() && (isalpha(static_cast<unsigned char>(text.at(end)))))
        ++end;
    // Only the leading letters count: " insert into t" gives INSERT and true, "CREATE TABLE t"
    // gives CREATE and false.
    const QByteArray keyword = text.left(end).toUpper();
    return keyword == "INSERT" || keyword == "UPDATE" || keyword == "DELETE" || keyword == "REPLACE"
        || keyword == "WITH";
}

bool onlySeparatorsLeft(const char *tail)
{
    // A null tail counts as nothing left.
    for (; tail && *tail; ++tail) {
        if (*tail != ';' && !isspace(static_cast<unsigned char>(*tail)))
            return false;
    }
    return true;
}

bool bindValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (!value.isValid())
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    switch (value.userType()) {
    case QMetaType::QString: {
        const QByteArray utf8 = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as the local array is freed on return.
        return sqlite3_bind_text(statement, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Bool binds as 0 or 1, and every listed integer type fits in 64 bits.
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    default:
        // A null value of another type binds NULL; anything else goes as its string form.
        if (value.isNull())
            return sqlite3_bind_null(statement, index) == SQLITE_OK;
        const QByteArray utf8 = value.toString().toUtf8();
        return sqlite3_bind_text(statement, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
}

} // namespace

VeskDBConnection::VeskDBConnection(const QString &path, bool readOnly)
    : m_path(path)
    , m_readOnly(readOnly)
{ }

VeskDBConnection::~VeskDBConnection()
{
    close();
}

QString VeskDBConnection::databasePath() const
{
    return m_path;
}

bool VeskDBConnection::open()
{
    // Calling open again on an open connection changes nothing.
    if (m_db)
        return true;
    // Read-only connections do not create a missing file, so open then fails.
    const int flags =
        SQLITE_OPEN_FULLMUTEX | (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails; closing it frees it.
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Reading the journal mode also proves that the file is a database at all.
    // The journal is cut back after it grew, a VACUUM's copy of the whole file included.
    const char *setup = m_readOnly ? "PRAGMA schema_version"
                                   : "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                                     "PRAGMA journal_size_limit = 4194304";
    // On failure m_db stays null, so open can be tried again.
    if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK || !VeskCaseFolding::install(db)) {
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    return true;
}

void VeskDBConnection::close()
{
    if (!m_db)
        return;
    // close_v2 defers the real close until any statement still alive is finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

sqlite3_stmt *VeskDBConnection::prepare(const QString &sql, const QVariantList &values) const
{
    if (!m_db)
        return nullptr;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    // Empty text or a comment alone yields no statement and is refused.
    if (sqlite3_prepare_v2(m_db, utf8.constData(), utf8.size(), &statement, &tail) != SQLITE_OK || !statement)
        return nullptr;
    // One statement per call: text after it is refused rather than silently dropped.
    bool ok = onlySeparatorsLeft(tail) && sqlite3_bind_parameter_count(statement) == values.size();
    for (int i = 0; ok && i < values.size(); ++i)
        ok = bindValue(statement, i + 1, values.at(i));
    if (!ok) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

int VeskDBConnection::exec(const QString &sql) const
{
    return exec(sql, QVariantList());
}

int VeskDBConnection::exec(const QString &sql, const QVariantList &values) const
{
    sqlite3_stmt *statement = prepare(sql, values);
    if (!statement)
        return -1;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) { }
    // Worked out before finalize, which frees the text sqlite3_sql returns; a SELECT is read-only
    // and reports 0.
    const bool counts = !sqlite3_stmt_readonly(statement) && changesRows(sqlite3_sql(statement));
    sqlite3_finalize(statement);
    // An error partway gives -1, even when some rows were already changed.
    if (rc != SQLITE_DONE)
        return -1;
    return counts ? sqlite3_changes(m_db) : 0;
}

VeskDBResult *VeskDBConnection::query(const QString &sql) const
{
    return query(sql, QVariantList());
}

VeskDBResult *VeskDBConnection::query(const QString &sql, const QVariantList &values) const
{
    sqlite3_stmt *statement = prepare(sql, values);
    if (!statement)
        return nullptr;
    const int columns = sqlite3_column_count(statement);
    // Row after row, columns cells each; a NULL cell becomes a null QString, numbers come as their
    // text.
    QVector<QString> cells;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int column = 0; column < columns; ++column) {
            if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
                cells.append(QString());
                continue;
            }
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            cells.append(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
        }
    }
    sqlite3_finalize(statement);
    // An error after some rows were read drops them all.
    if (rc != SQLITE_DONE)
        return nullptr;
    return new VeskDBResult(columns, std::move(cells));
}

int VeskDBConnection::lastInsertId() const
{
    if (!m_db)
        return -1;
    const sqlite3_int64 id = sqlite3_last_insert_rowid(m_db);
    // An id the int result cannot hold is "none" rather than a wrapped, wrong id.
    if (id <= 0 || id > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(id);
}

} // namespace VeskDatabase
