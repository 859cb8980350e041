/*
 * Keeps the grid's cells, with row 0 as the header, and serves them to a Qt view one row down from
 * the grid's numbering. Rows at or after the end of m_cells are supplied: read from m_supplier a
 * page of suppliedPageSize rows at a time, with at most suppliedPagesKept pages cached in
 * least-recently-used order, while edited supplied rows live in m_changedRows. Any change in row
 * count, column count or row position first copies every supplied row into m_cells through
 * takeSuppliedRows. Merges are kept as cell rectangles that are cut back to the grid after each
 * change.
 */
#include "widgets/grid_model.h"

#include <QBrush>
#include <algorithm>

namespace cxycg {

void GridModel::supplyRows(int rows, RowSupplier supplier)
{
    // The header row must already be in m_cells, because supplied rows are numbered from the end
    // of m_cells.
    Q_ASSERT(m_cells.size() >= 1);
    // This drops every row but the header and clears m_supplier, so the supplier has to be stored
    // after this call.
    setGridRowCount(1);
    m_supplier = std::move(supplier);
    supplyMoreRows(rows);
}

void GridModel::supplyMoreRows(int rows)
{
    if (rows <= 0 || !m_supplier)
        return;
    const int first = gridRowCount();
    // After supplyRows, m_cells holds only the header, so this branch is taken only once
    // takeSuppliedRows has copied supplied rows into m_cells while the supplier was kept (through
    // cells() or a column change).
    if (m_suppliedRows == 0 && m_cells.size() > 1) {
        // Every supplied row was read into the grid's own rows: the new ones join them.
        beginInsertRows(QModelIndex(), viewRow(first), viewRow(first + rows - 1));
        for (int row = first; row < first + rows; row += suppliedPageSize) {
            const int count = std::min(suppliedPageSize, first + rows - row);
            QList<QList<GridCell>> page = m_supplier(row, count);
            // Pads a short answer so exactly count rows are appended, matching the range announced
            // to the view.
            page.resize(count);
            for (QList<GridCell> &cells : page) {
                cells.resize(m_columns);
                m_cells.append(std::move(cells));
            }
        }
        endInsertRows();
        return;
    }
    // The last page, read while it was short, is read again with the rows that follow.
    if (const int page = m_suppliedRows / suppliedPageSize; m_suppliedRows % suppliedPageSize) {
        m_suppliedPages.remove(page);
        m_pageOrder.removeOne(page);
    }
    beginInsertRows(QModelIndex(), viewRow(first), viewRow(first + rows - 1));
    m_suppliedRows += rows;
    endInsertRows();
}

QList<GridCell> GridModel::suppliedRow(int row) const
{
    const int first = int(m_cells.size());
    // Example: with only the header in m_cells (first = 1), grid row 250 is in page 1, which
    // starts at grid row 201, at offset 49.
    const int page = (row - first) / suppliedPageSize;
    if (const auto found = m_suppliedPages.constFind(page); found != m_suppliedPages.cend()) {
        // Moves the page to the most recent end of m_pageOrder, so that eviction takes the page
        // used longest ago.
        m_pageOrder.removeOne(page);
        m_pageOrder.append(page);
        // A supplier that returned fewer rows than asked leaves the missing offsets, which read as
        // an empty row of m_columns cells.
        return found->value((row - first) % suppliedPageSize, QList<GridCell>(m_columns));
    }
    const int pageStart = first + page * suppliedPageSize;
    QList<QList<GridCell>> rows =
        m_supplier(pageStart, std::min(suppliedPageSize, gridRowCount() - pageStart));
    for (QList<GridCell> &cells : rows)
        cells.resize(m_columns);
    if (m_suppliedPages.size() >= suppliedPagesKept)
        m_suppliedPages.remove(m_pageOrder.takeFirst());
    m_pageOrder.append(page);
    return m_suppliedPages.insert(page, rows)
        ->value((row - first) % suppliedPageSize, QList<GridCell>(m_columns));
}

const QList<GridCell> &GridModel::rowCells(int row) const
{
    if (!isSupplied(row))
        return m_cells[row];
    if (const auto changed = m_changedRows.constFind(row); changed != m_changedRows.cend())
        return changed.value();
    // The copy it returns is discarded; the call is made so that the page is cached and the
    // returned reference can point into m_suppliedPages. That reference lasts only until a later
    // read evicts the page.
    suppliedRow(row); // reads its page
    const int first = int(m_cells.size());
    const QList<QList<GridCell>> &page = m_suppliedPages[(row - first) / suppliedPageSize];
    const int at = (row - first) % suppliedPageSize;
    if (at < page.size())
        return page[at];
    // The supplier gave fewer rows than asked: the missing ones are kept empty.
    return m_changedRows.insert(row, QList<GridCell>(m_columns)).value();
}

QList<GridCell> &GridModel::changeableRow(int row)
{
    if (!isSupplied(row))
        return m_cells[row];
    // A supplied row is copied out of its page the first time it is changed, so that it survives
    // page eviction and overrides the page from then on.
    if (!m_changedRows.contains(row))
        m_changedRows.insert(row, suppliedRow(row));
    return m_changedRows[row];
}

void GridModel::takeSuppliedRows() const
{
    if (m_suppliedRows == 0)
        return;
    const int first = int(m_cells.size());
    const int end = gridRowCount();
    QList<QList<GridCell>> rows;
    rows.reserve(m_suppliedRows);
    // Rows are collected in a separate list before being appended, because appending to m_cells
    // inside the loop would move the boundary that isSupplied tests. rowCells lets changed rows
    // take the place of the supplier's version.
    for (int row = first; row < end; ++row)
        rows.append(rowCells(row));
    m_cells += rows;
    // m_supplier is left alone, so supplyMoreRows can still read later rows straight into m_cells.
    m_suppliedRows = 0;
    m_suppliedPages.clear();
    m_pageOrder.clear();
    m_changedRows.clear();
}

const QList<QList<GridCell>> &GridModel::cells() const
{
    takeSuppliedRows();
    return m_cells;
}

void GridModel::setGridRowCount(int rows)
{
    rows = std::max(rows, 0);
    const int old = gridRowCount();
    // Rows are numbered anew: a supplier that learns of more rows has none to add here.
    m_supplier = nullptr;
    if (rows == old)
        return;
    if (m_suppliedRows > 0 && rows <= int(m_cells.size())) {
        // Emptied down to the grid's own rows: nothing supplied needs reading.
        beginRemoveRows(QModelIndex(), viewRow(int(m_cells.size())), viewRow(old - 1));
        m_suppliedRows = 0;
        m_suppliedPages.clear();
        m_pageOrder.clear();
        m_changedRows.clear();
        endRemoveRows();
        setGridRowCount(rows);
        return;
    }
    takeSuppliedRows();

    // The rows the view sees are the grid's rows after the header row.
    const int firstViewRow = viewRow(std::max(std::min(rows, old), 1));
    const int lastViewRow = viewRow(std::max(rows, old) - 1);
    const bool viewRowsChange = lastViewRow >= firstViewRow;
    if (rows > old) {
        if (viewRowsChange)
            beginInsertRows(QModelIndex(), firstViewRow, lastViewRow);
        m_cells.resize(rows, QList<GridCell>(m_columns));
        if (viewRowsChange)
            endInsertRows();
    } else {
        if (viewRowsChange)
            beginRemoveRows(QModelIndex(), firstViewRow, lastViewRow);
        m_cells.resize(rows);
        if (viewRowsChange)
            endRemoveRows();
        // Shrinking can cut merges that reach past the new last row.
        replaceMerges(m_merges);
    }
    // The horizontal header appears or disappears when row 0 is created or removed.
    if ((old == 0 || rows == 0) && m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void GridModel::setGridColumnCount(int columns)
{
    columns = std::max(columns, 0);
    const int old = m_columns;
    if (columns == old)
        return;
    if (columns > old)
        beginInsertColumns(QModelIndex(), old, columns - 1);
    else
        beginRemoveColumns(QModelIndex(), columns, old - 1);
    // Supplied rows are read while m_columns still has its old value; the loop below then resizes
    // them together with the grid's own rows.
    takeSuppliedRows();
    m_columns = columns;
    for (QList<GridCell> &row : m_cells)
        row.resize(columns);
    if (columns > old) {
        endInsertColumns();
    } else {
        endRemoveColumns();
        replaceMerges(m_merges);
    }
}

void GridModel::insertGridRow(int row)
{
    Q_ASSERT(row >= 0 && row <= gridRowCount());
    takeSuppliedRows();
    m_supplier = nullptr;
    // A row put before the header row makes the old header row the first data row.
    const bool viewRowAdded = row > 0 || gridRowCount() > 0;
    if (viewRowAdded)
        beginInsertRows(QModelIndex(), viewRow(std::max(row, 1)), viewRow(std::max(row, 1)));
    m_cells.insert(row, QList<GridCell>(m_columns));
    if (viewRowAdded)
        endInsertRows();
    adjustMerges([row](const QRect &merge) {
        // A merge grows when the new row lands in it below its top row, and moves down when the
        // new row is at or above its top.
        if (row <= merge.top())
            return merge.translated(0, 1);
        return row <= merge.bottom() ? merge.adjusted(0, 0, 0, 1) : merge;
    });
    if (row == 0 && m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void GridModel::appendGridRows(QList<QList<GridCell>> rows)
{
    if (rows.isEmpty())
        return;
    takeSuppliedRows();
    m_supplier = nullptr;
    // Without a header row the first row given becomes it, as appending one row at a time would.
    const int firstViewRow = viewRow(std::max(gridRowCount(), 1));
    const int lastViewRow = viewRow(gridRowCount() + int(rows.size()) - 1);
    if (lastViewRow >= firstViewRow)
        beginInsertRows(QModelIndex(), firstViewRow, lastViewRow);
    const bool headerAdded = gridRowCount() == 0;
    for (QList<GridCell> &row : rows) {
        row.resize(m_columns);
        m_cells.append(std::move(row));
    }
    if (lastViewRow >= firstViewRow)
        endInsertRows();
    if (headerAdded && m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void GridModel::removeGridRow(int row)
{
    Q_ASSERT(row >= 0 && row < gridRowCount());
    takeSuppliedRows();
    m_supplier = nullptr;
    // Removing the header row makes the first data row the header row.
    const bool viewRowRemoved = row > 0 || gridRowCount() > 1;
    if (viewRowRemoved)
        beginRemoveRows(QModelIndex(), viewRow(std::max(row, 1)), viewRow(std::max(row, 1)));
    m_cells.removeAt(row);
    if (viewRowRemoved)
        endRemoveRows();
    adjustMerges([row](const QRect &merge) {
        // A merge shrinks when the removed row lies in it; replaceMerges then drops it if a single
        // cell or less is left.
        if (row < merge.top())
            return merge.translated(0, -1);
        return row <= merge.bottom() ? merge.adjusted(0, 0, 0, -1) : merge;
    });
    if (row == 0 && m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

bool GridModel::contains(int row, int column) const
{
    return row >= 0 && row < gridRowCount() && column >= 0 && column < m_columns;
}

void GridModel::updateCell(int row, int column, const std::function<void(GridCell &)> &change)
{
    Q_ASSERT(contains(row, column));
    change(changeableRow(row)[column]);
    // Row 0 is shown as the header, not as a view row, so it gets a header signal instead of
    // dataChanged.
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, column, column);
    } else {
        const QModelIndex changed = index(viewRow(row), column);
        emit dataChanged(changed, changed);
    }
}

void GridModel::setMerge(const QRect &cells)
{
    QList<QRect> merges = m_merges;
    // Because replaceMerges drops single cells, a 1×1 rectangle here only removes the merges it
    // overlaps.
    merges.removeIf([&cells](const QRect &merge) { return merge.intersects(cells); });
    merges.append(cells);
    replaceMerges(merges);
}

void GridModel::adjustMerges(const std::function<QRect(const QRect &)> &adjust)
{
    QList<QRect> merges;
    for (const QRect &merge : std::as_const(m_merges))
        merges.append(adjust(merge));
    replaceMerges(merges);
}

// Cuts the merges to the grid, drops those left with fewer than two cells, and tells the view
// when anything changed.
void GridModel::replaceMerges(QList<QRect> merges)
{
    // The rectangle includes row 0, so merges may cover header cells.
    const QRect grid(0, 0, m_columns, gridRowCount());
    for (QRect &merge : merges)
        merge &= grid;
    merges.removeIf([](const QRect &merge) {
        return merge.isEmpty() || (merge.width() == 1 && merge.height() == 1);
    });
    if (merges == m_merges)
        return;
    m_merges = merges;
    emit mergesChanged();
}

void GridModel::setEditable(bool editable)
{
    m_editable = editable;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // View rows are the grid rows minus the header; an empty grid has none, not -1.
    return parent.isValid() ? 0 : std::max(gridRowCount() - 1, 0);
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    return cellData(rowCells(gridRow(index.row()))[index.column()], role,
                    Qt::AlignLeft | Qt::AlignVCenter);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The header is always m_cells[0], because supplying starts only after it.
    if (m_cells.isEmpty() || section < 0 || section >= m_columns)
        return QVariant();
    return cellData(m_cells[0][section], role, Qt::AlignCenter);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (m_editable && !rowCells(gridRow(index.row()))[index.column()].readOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString text = value.toString();
    // An edit that leaves the text unchanged does not copy a supplied row into m_changedRows and
    // emits no signal.
    if (rowCells(gridRow(index.row()))[index.column()].text == text)
        return true;
    GridCell &cell = changeableRow(gridRow(index.row()))[index.column()];
    cell.text = text;
    emit dataChanged(index, index);
    // Reported by grid row, not view row.
    emit cellEdited(gridRow(index.row()), index.column());
    return true;
}

QVariant GridModel::cellData(const GridCell &cell, int role, Qt::Alignment defaultAlignment)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell.text;
    case Qt::ForegroundRole:
        // An invalid colour gives an empty variant, so the view keeps its own style.
        return cell.textColour.isValid() ? QVariant(QBrush(cell.textColour)) : QVariant();
    case Qt::BackgroundRole:
        return cell.background.isValid() ? QVariant(QBrush(cell.background)) : QVariant();
    case Qt::TextAlignmentRole:
        return (cell.alignment ? cell.alignment : defaultAlignment).toInt();
    default:
        return QVariant();
    }
}

} // namespace cxycg
