#pragma once

#include "vesk_db_module_export.h"

#include <QString>
#include <QVector>

namespace VeskDatabase {

// The rows of one query, every cell as text (NULL as a null string), read in full
// when the query ran, so it outlives the statement and the connection.
class VESK_DB_MODULE_EXPORT VeskDBResult
{
public:
    VeskDBResult(int columnCount, QVector<QString> cells);
    virtual ~VeskDBResult();

    // Empty text for a cell outside the result.
    virtual QString value(int row, int column) const;
    virtual int rowCount() const;
    virtual bool isEmpty() const;

    int columnCount() const { return m_columnCount; }

private:
    int m_columnCount;
    QVector<QString> m_cells;
};

} // namespace VeskDatabase
