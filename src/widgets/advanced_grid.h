#pragma once

#include "widgets/grid_cell.h"
#include "widgets/grid_print.h"

#include <QWidget>
#include <functional>

class QHelpEvent;
class QTableView;

namespace cxycg {

class GridModel;

// The grid the windows fill cell by cell. Row 0 is the header row: the program writes its texts
// like any other row's, and it stays at the top, in header style, while the data rows scroll.
// Rows and columns are counted from 0 with the header row included, so a grid emptied "down to
// its header row" has one row. Cells take their own text and background colours, alignment and
// a read-only flag; data cells can be merged. The grid prints itself, with the printer dialog,
// in its own print preview, or into a PDF file.
class AdvancedGrid : public QWidget {
    Q_OBJECT

public:
    explicit AdvancedGrid(QWidget *parent = nullptr);

    int rowCount() const;
    void setRowCount(int rows);
    int columnCount() const;
    void setColumnCount(int columns);
    // Adds an empty row at the end and answers its number.
    int appendRow();
    // Adds complete rows at the end in one step: much quicker than row by row and cell by cell
    // for the thousands of rows a listing can bring.
    void appendRows(QList<QList<GridCell>> rows);
    void insertRow(int row);
    void removeRow(int row);
    // Shows rows read on demand after the header row, in place of the rows there: the supplier
    // is asked for a page of complete rows (grid rows from firstRow) when the view or a caller
    // needs one. Cells set or edited later are kept; adding or removing rows or printing reads
    // all supplied rows first.
    using RowSupplier = std::function<QList<QList<GridCell>>(int firstRow, int count)>;
    void supplyRows(int rows, RowSupplier supplier);
    // More rows from the same supplier after those supplied, for a supplier that learns of its
    // rows as it reads them; read at once when every row was read before (a printout), none
    // once rows were added, removed or emptied otherwise.
    void supplyMoreRows(int rows);
    // Whether rows are still supplied: adding or removing rows or printing ends it.
    bool suppliesRows() const;
    // The supplied rows a cell was set or edited in since, and such a row as supplied.
    QList<int> changedSuppliedRows() const;
    QList<GridCell> suppliedRow(int row) const;

    const GridCell &cell(int row, int column) const;
    QString text(int row, int column) const;
    void setText(int row, int column, const QString &text);
    // An invalid colour gives the cell the grid's own colour back.
    void setTextColour(int row, int column, const QColor &colour);
    void setBackground(int row, int column, const QColor &colour);
    void setAlignment(int row, int column, Qt::Alignment alignment);
    void setReadOnly(int row, int column, bool readOnly);

    // Whether the user may edit the cells that are not read-only.
    void setEditable(bool editable);
    bool isEditable() const;

    // Joins data cells (row 1 and below); the header row is not merged. A span of 1 x 1 undoes
    // the merge that starts at the cell.
    void setSpan(int row, int column, int rowSpan, int columnSpan);
    int rowSpan(int row, int column) const;
    int columnSpan(int row, int column) const;

    // A width of 0 hides the column; the cells keep their texts.
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;

    // The current data row and column, -1 when there is none.
    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column);

    void print();
    void printPreview();
    bool printToPdf(const QString &path) const;
    // What a printout of the grid shows.
    PrintTable tableForPrinting() const;

    QTableView *view() const { return m_view; }

signals:
    // The user changed a cell's text; texts the program sets do not count.
    void cellEdited(int row, int column);
    void currentCellChanged(int row, int column);
    // A double-click on a cell, or below the rows with row and column -1.
    void cellDoubleClicked(int row, int column);
    void mouseReleased(Qt::MouseButton button, const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateCell(int row, int column, const std::function<void(GridCell &)> &change);
    void showCutTextTip(const QHelpEvent *event);
    void showMerges();

    GridModel *m_model;
    QTableView *m_view;
};

} // namespace cxycg
