#pragma once

#include "widgets/grid_cell.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QRect>
#include <functional>

namespace cxycg {

// The cells of the advanced grid, row 0 included. Row 0 is the header row: the program writes
// its texts like any other row's, and the model hands it to the view as the horizontal header, so
// it stays in place while the rows below scroll. Data row r (r >= 1) is the view's row r - 1.
class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int gridRowCount() const { return int(m_cells.size()) + m_suppliedRows; }
    int gridColumnCount() const { return m_columns; }
    void setGridRowCount(int rows);
    void setGridColumnCount(int columns);
    // Inserts an empty data row before the given row (at the end when row is the row count).
    void insertGridRow(int row);
    // Adds complete rows at the end at once, each cut or padded to the column count.
    void appendGridRows(QList<QList<GridCell>> rows);
    void removeGridRow(int row);

    // A supplied row's cell stays valid until the next cell is asked for.
    const GridCell &cell(int row, int column) const { return rowCells(row)[column]; }
    // Every row, supplied ones read in full.
    const QList<QList<GridCell>> &cells() const;

    // Rows given the grid on demand, after the header row (which must exist): the supplier is
    // asked for the rows a view shows, a page at a time, and only recent pages are kept. A row
    // changed since (an edit, a cell set) is kept for good. Adding or removing rows reads every
    // supplied row first and ends supplying; so does asking for all cells.
    using RowSupplier = std::function<QList<QList<GridCell>>(int firstRow, int count)>;
    static constexpr int suppliedPageSize = 200;
    static constexpr int suppliedPagesKept = 16;
    void supplyRows(int rows, RowSupplier supplier);
    // More rows from the same supplier after the supplied ones, for a supplier that learns of
    // its rows as it reads them. Once supplying has ended because every row was read (a
    // printout), the new rows are read at once, as the grid's own; once rows were added or
    // removed otherwise, or the grid emptied, the supplier is gone and nothing is added.
    void supplyMoreRows(int rows);
    bool suppliesRows() const { return m_suppliedRows > 0; }
    // The supplied rows changed since they were supplied, by grid row.
    QList<int> changedSuppliedRows() const { return m_changedRows.keys(); }
    // A supplied row as the supplier gives it, changes left out.
    QList<GridCell> suppliedRow(int row) const;
    bool contains(int row, int column) const;
    // Changes one cell and tells the view; the cell must exist.
    void updateCell(int row, int column, const std::function<void(GridCell &)> &change);

    // Merged cells as rectangles of cells (x = column, y = row). A new merge replaces those it
    // overlaps; a single cell merges nothing. Merges move, grow and shrink with inserted and
    // removed rows as the cells they cover do.
    void setMerge(const QRect &cells);
    const QList<QRect> &merges() const { return m_merges; }

    // Whether the user may edit cells at all; read-only cells stay read-only either way.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    static int viewRow(int gridRow) { return gridRow - 1; }
    static int gridRow(int viewRow) { return viewRow + 1; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The user changed a cell's text by editing it (not when the program sets a text).
    void cellEdited(int row, int column);
    void mergesChanged();

private:
    const QList<GridCell> &rowCells(int row) const;
    QList<GridCell> &changeableRow(int row);
    bool isSupplied(int row) const { return row >= int(m_cells.size()); }
    // Reads every supplied row into the grid's own rows and ends supplying.
    void takeSuppliedRows() const;
    void adjustMerges(const std::function<QRect(const QRect &)> &adjust);
    void replaceMerges(QList<QRect> merges);
    static QVariant cellData(const GridCell &cell, int role, Qt::Alignment defaultAlignment);

    mutable QList<QList<GridCell>> m_cells;
    mutable int m_suppliedRows = 0;
    RowSupplier m_supplier;
    mutable QHash<int, QList<QList<GridCell>>> m_suppliedPages; // by page index
    mutable QList<int> m_pageOrder;                             // most recent last
    mutable QHash<int, QList<GridCell>> m_changedRows;          // by grid row
    QList<QRect> m_merges;
    int m_columns = 0;
    bool m_editable = true;
};

} // namespace cxycg
