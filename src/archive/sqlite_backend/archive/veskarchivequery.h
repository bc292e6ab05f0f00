#pragma once

#include <QString>
#include <QVariantList>

namespace VeskArchive {

// An SQL text with the values for its "?" parameters, in order. The empty text stands
// for criteria that nothing can meet.
struct VeskArchiveQuery
{
    QString sql;
    QVariantList values;

    bool isEmpty() const { return sql.isEmpty(); }
    void append(const QString &text) { sql += text; }
    void append(const QString &text, const QVariant &value)
    {
        sql += text;
        values.append(value);
    }
    void append(const VeskArchiveQuery &other)
    {
        sql += other.sql;
        values += other.values;
    }
};

} // namespace VeskArchive
