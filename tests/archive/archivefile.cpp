/*
 * Wraps one database connection to the given path, opened at construction, and turns query results
 * into strings a test can compare. rows joins each row's cells with "|", column keeps the first
 * cell of each row, and cell keeps the first of those. A failed query gives the single entry
 * "<failed>" in place of any rows.
 */
#include "archivefile.h"

#include "veskdbconnection.h"
#include "veskdbmodule.h"
#include "veskdbresult.h"

ArchiveFile::ArchiveFile(const QString &path)
    : m_connection(VeskDatabase::VeskDBModule::getDBConnection(path, false))
{
    // Without a connection nothing is opened, and isOpen then reports false.
    if (m_connection)
        m_connection->open();
}

ArchiveFile::~ArchiveFile() = default;

bool ArchiveFile::isOpen() const
{
    return m_connection && m_connection->isOpen();
}

int ArchiveFile::exec(const QString &sql, const QVariantList &values) const
{
    return m_connection->exec(sql, values);
}

QStringList ArchiveFile::rows(const QString &sql, const QVariantList &values) const
{
    std::unique_ptr<VeskDatabase::VeskDBResult> result(m_connection->query(sql, values));
    // A failed query gives one marker row rather than an empty list, so a test can tell failure
    // from a query that matched nothing.
    if (!result)
        return {QStringLiteral("<failed>")};
    QStringList rows;
    for (int row = 0; row < result->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < result->columnCount(); ++column)
            cells.append(result->value(row, column));
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

QStringList ArchiveFile::column(const QString &sql, const QVariantList &values) const
{
    std::unique_ptr<VeskDatabase::VeskDBResult> result(m_connection->query(sql, values));
    if (!result)
        return {QStringLiteral("<failed>")};
    QStringList cells;
    for (int row = 0; row < result->rowCount(); ++row)
        cells.append(result->value(row, 0));
    return cells;
}

QString ArchiveFile::cell(const QString &sql, const QVariantList &values) const
{
    const QStringList cells = column(sql, values);
    // An empty result gives a null string; a failed query gives "<failed>" through column's marker
    // row.
    return cells.isEmpty() ? QString() : cells.first();
}
