#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace VeskDatabase {
class VeskDBConnection;
}

// A second, plain connection to an archive file, for tests that look at the rows
// behind the module's back or write them as other code would.
class ArchiveFile
{
public:
    explicit ArchiveFile(const QString &path);
    ~ArchiveFile();

    bool isOpen() const;
    int exec(const QString &sql, const QVariantList &values = QVariantList()) const;
    // The first column of every row, or {"<failed>"} when the query fails.
    QStringList column(const QString &sql, const QVariantList &values = QVariantList()) const;
    // The first cell, or "<failed>".
    QString cell(const QString &sql, const QVariantList &values = QVariantList()) const;
    // Every row's cells joined by "|".
    QStringList rows(const QString &sql, const QVariantList &values = QVariantList()) const;

private:
    std::unique_ptr<VeskDatabase::VeskDBConnection> m_connection;
};
