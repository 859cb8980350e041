/*
 * Adapts an advanced grid or an item model to RowSource, the grid shifting every data row down one
 * past its caption row.
 */
#include "widgets/row_source.h"

#include "widgets/advanced_grid.h"

#include <QAbstractItemModel>

namespace cxycg {

int GridRowSource::rowCount() const
{
    // A grid with no rows gives 0, not -1.
    return qMax(0, m_grid.rowCount() - 1);
}

int GridRowSource::columnCount() const
{
    return m_grid.columnCount();
}

QString GridRowSource::caption(int column) const
{
    return m_grid.text(0, column);
}

int GridRowSource::columnWidth(int column) const
{
    return m_grid.columnWidth(column);
}

QString GridRowSource::text(int row, int column) const
{
    // Data row 0 is grid row 1.
    return m_grid.text(row + 1, column);
}

int ModelRowSource::rowCount() const
{
    return m_model.rowCount();
}

int ModelRowSource::columnCount() const
{
    return m_model.columnCount();
}

QString ModelRowSource::caption(int column) const
{
    return m_model.headerData(column, Qt::Horizontal).toString();
}

int ModelRowSource::columnWidth(int column) const
{
    // A model with no size hint for the column gives an invalid size, whose width is -1.
    return m_model.headerData(column, Qt::Horizontal, Qt::SizeHintRole).toSize().width();
}

QString ModelRowSource::text(int row, int column) const
{
    return m_model.data(m_model.index(row, column)).toString();
}

} // namespace cxycg
