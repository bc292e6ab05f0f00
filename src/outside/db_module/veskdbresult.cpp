/*
 * Holds a query's cells as one flat row-major list, with the row count derived from the column
 * count.
 */
#include "veskdbresult.h"

namespace VeskDatabase {

VeskDBResult::VeskDBResult(int columnCount, QVector<QString> cells)
    : m_columnCount(columnCount)
    , m_cells(std::move(cells))
{ }

VeskDBResult::~VeskDBResult() = default;

QString VeskDBResult::value(int row, int column) const
{
    if (row < 0 || column < 0 || column >= m_columnCount || row >= rowCount())
        return QString();
    // Cell (row, column) sits at row times columnCount plus column; for example, with 3 columns,
    // cell (2, 1) is at index 7.
    return m_cells.at(row * m_columnCount + column);
}

int VeskDBResult::rowCount() const
{
    return m_columnCount > 0 ? m_cells.size() / m_columnCount : 0;
}

bool VeskDBResult::isEmpty() const
{
    return rowCount() == 0;
}

} // namespace VeskDatabase
