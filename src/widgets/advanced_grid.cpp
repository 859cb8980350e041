/*
 * Puts a QTableView over a GridModel. The model holds cells, merges and supplied rows, counted in
 * grid rows with the header row included, and the view shows them. GridModel::viewRow and
 * GridModel::gridRow convert between grid rows and the view's rows at every point where a view
 * index enters or leaves. Event filters on the view and its viewport turn font changes, mouse
 * releases, double-clicks below the rows and tooltips into the grid's own behaviour. Printing
 * takes one PrintTable snapshot from model and view and hands it to printTable.
 */
#include "widgets/advanced_grid.h"

#include "widgets/grid_model.h"
#include "widgets/table_look.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cxycg {

AdvancedGrid::AdvancedGrid(QWidget *parent)
    : QWidget(parent), m_model(new GridModel(this)), m_view(new QTableView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Focus given to the grid goes on to the table, where keyboard editing happens.
    setFocusProxy(m_view);

    m_view->setModel(m_model);
    setUpTableLook(*m_view);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_view->horizontalHeader()->setSectionsClickable(false);
    // Lets setColumnWidth set very narrow widths without the header raising them to its default
    // minimum.
    m_view->horizontalHeader()->setMinimumSectionSize(1);
    // Font changes arrive at the view itself, while mouse and tooltip events arrive at its
    // viewport, so both are filtered.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);

    connect(m_model, &GridModel::cellEdited, this, &AdvancedGrid::cellEdited);
    connect(m_model, &GridModel::mergesChanged, this, &AdvancedGrid::showMerges);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { emit currentCellChanged(currentRow(), currentColumn()); });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        emit cellDoubleClicked(GridModel::gridRow(index.row()), index.column());
    });
}

int AdvancedGrid::rowCount() const
{
    return m_model->gridRowCount();
}

void AdvancedGrid::setRowCount(int rows)
{
    m_model->setGridRowCount(rows);
}

int AdvancedGrid::columnCount() const
{
    return m_model->gridColumnCount();
}

void AdvancedGrid::setColumnCount(int columns)
{
    m_model->setGridColumnCount(columns);
}

int AdvancedGrid::appendRow()
{
    // The row count before the insert is the new row's number: a header row plus 3 data rows
    // returns 4.
    const int row = rowCount();
    m_model->insertGridRow(row);
    return row;
}

void AdvancedGrid::appendRows(QList<QList<GridCell>> rows)
{
    m_model->appendGridRows(std::move(rows));
}

void AdvancedGrid::supplyRows(int rows, RowSupplier supplier)
{
    m_model->supplyRows(rows, std::move(supplier));
}

void AdvancedGrid::supplyMoreRows(int rows)
{
    m_model->supplyMoreRows(rows);
}

bool AdvancedGrid::suppliesRows() const
{
    return m_model->suppliesRows();
}

QList<int> AdvancedGrid::changedSuppliedRows() const
{
    return m_model->changedSuppliedRows();
}

QList<GridCell> AdvancedGrid::suppliedRow(int row) const
{
    return m_model->suppliedRow(row);
}

void AdvancedGrid::insertRow(int row)
{
    m_model->insertGridRow(row);
}

void AdvancedGrid::removeRow(int row)
{
    m_model->removeGridRow(row);
}

const GridCell &AdvancedGrid::cell(int row, int column) const
{
    return m_model->cell(row, column);
}

QString AdvancedGrid::text(int row, int column) const
{
    // Out-of-range cells read as empty text, while cell() passes straight to the model.
    return m_model->contains(row, column) ? m_model->cell(row, column).text : QString();
}

void AdvancedGrid::setText(int row, int column, const QString &text)
{
    updateCell(row, column, [&text](GridCell &cell) { cell.text = text; });
}

void AdvancedGrid::setTextColour(int row, int column, const QColor &colour)
{
    updateCell(row, column, [&colour](GridCell &cell) { cell.textColour = colour; });
}

void AdvancedGrid::setBackground(int row, int column, const QColor &colour)
{
    updateCell(row, column, [&colour](GridCell &cell) { cell.background = colour; });
}

void AdvancedGrid::setAlignment(int row, int column, Qt::Alignment alignment)
{
    updateCell(row, column, [alignment](GridCell &cell) { cell.alignment = alignment; });
}

void AdvancedGrid::setReadOnly(int row, int column, bool readOnly)
{
    updateCell(row, column, [readOnly](GridCell &cell) { cell.readOnly = readOnly; });
}

void AdvancedGrid::updateCell(int row, int column, const std::function<void(GridCell &)> &change)
{
    // Every cell setter ends here, so a cell outside the grid is ignored without a signal.
    if (m_model->contains(row, column))
        m_model->updateCell(row, column, change);
}

void AdvancedGrid::setEditable(bool editable)
{
    m_model->setEditable(editable);
}

bool AdvancedGrid::isEditable() const
{
    return m_model->isEditable();
}

void AdvancedGrid::setSpan(int row, int column, int rowSpan, int columnSpan)
{
    // The QRect takes column and row as x and y, and the spans as width and height. Example:
    // setSpan(2, 1, 3, 2) stores QRect(1, 2, 2, 3), covering rows 2 to 4 and columns 1 and 2. A
    // merge starting in row 0 is never stored.
    if (row >= 1)
        m_model->setMerge(QRect(column, row, columnSpan, rowSpan));
}

int AdvancedGrid::rowSpan(int row, int column) const
{
    // Only a merge whose top-left is exactly this cell counts; a cell inside someone else's merge
    // answers 1.
    for (const QRect &merge : m_model->merges())
        if (merge.topLeft() == QPoint(column, row))
            return merge.height();
    return 1;
}

int AdvancedGrid::columnSpan(int row, int column) const
{
    for (const QRect &merge : m_model->merges())
        if (merge.topLeft() == QPoint(column, row))
            return merge.width();
    return 1;
}

// The view shows the model's merges; it is told them afresh after every change so the two never
// disagree about how merges follow inserted and removed rows.
void AdvancedGrid::showMerges()
{
    // Clearing first drops spans the model no longer has, before the current ones are laid down
    // again.
    m_view->clearSpans();
    for (const QRect &merge : m_model->merges())
        if (merge.top() >= 1)
            m_view->setSpan(GridModel::viewRow(merge.top()), merge.left(), merge.height(),
                            merge.width());
}

void AdvancedGrid::setColumnWidth(int column, int width)
{
    // A zero or negative width hides the column, and columnWidth then reports 0.
    m_view->setColumnHidden(column, width <= 0);
    if (width > 0)
        m_view->setColumnWidth(column, width);
}

int AdvancedGrid::columnWidth(int column) const
{
    return m_view->isColumnHidden(column) ? 0 : m_view->columnWidth(column);
}

int AdvancedGrid::currentRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? GridModel::gridRow(current.row()) : -1;
}

int AdvancedGrid::currentColumn() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.column() : -1;
}

void AdvancedGrid::setCurrentCell(int row, int column)
{
    m_view->setCurrentIndex(m_model->index(GridModel::viewRow(row), column));
}

void AdvancedGrid::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // Taken once, so the page layout suggestion and the printout describe the same table.
    const PrintTable table = tableForPrinting();
    suggestPageLayout(printer, table);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(u"打印"_s);
    if (dialog.exec() == QDialog::Accepted)
        printTable(printer, table);
}

void AdvancedGrid::printPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    const PrintTable table = tableForPrinting();
    suggestPageLayout(printer, table);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(u"打印预览"_s);
    // table is captured by reference, which holds because exec() blocks until the preview closes.
    // paintRequested can fire again whenever the user changes the page setup.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&table](QPrinter *target) { printTable(*target, table); });
    preview.exec();
}

bool AdvancedGrid::printToPdf(const QString &path) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const PrintTable table = tableForPrinting();
    suggestPageLayout(printer, table);
    return printTable(printer, table);
}

PrintTable AdvancedGrid::tableForPrinting() const
{
    PrintTable table;
    for (int column = 0; column < columnCount(); ++column)
        table.columnWidths.append(columnWidth(column));
    for (int row = 0; row < rowCount(); ++row)
        table.rowHeights.append(row == 0 ? m_view->horizontalHeader()->sizeHint().height()
                                         : m_view->rowHeight(GridModel::viewRow(row)));
    table.cells = m_model->cells();
    table.merges = m_model->merges();
    table.font = m_view->font();
    return table;
}

// Columns keep their set widths, so a long text is cut short in its cell; resting the pointer on
// such a cell shows the whole text.
void AdvancedGrid::showCutTextTip(const QHelpEvent *event)
{
    const QModelIndex index = m_view->indexAt(event->pos());
    const QString text = index.data(Qt::DisplayRole).toString();
    // The item delegate keeps this much space on either side of a cell's text.
    const int margin =
        m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1;
    // Example: a 100-pixel column with a 3-pixel margin leaves 94 pixels, so a text 120 pixels
    // wide gets the tip.
    const int room = m_view->visualRect(index).width() - 2 * margin;
    // Over empty area the index is invalid, and any tip showing is hidden.
    if (index.isValid() && m_view->fontMetrics().horizontalAdvance(text) > room)
        QToolTip::showText(event->globalPos(), text, m_view->viewport());
    else
        QToolTip::hideText();
}

bool AdvancedGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::FontChange)
        fitRowHeightToFont(*m_view);
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        emit mouseReleased(mouse->button(), mouse->globalPosition().toPoint());
    }
    // The view reports double-clicks on cells only; one below the rows says "no row" (-1), so a
    // window can tell the user to double-click a row.
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_view->indexAt(mouse->position().toPoint()).isValid())
            emit cellDoubleClicked(-1, -1);
    }
    if (watched == m_view->viewport() && event->type() == QEvent::ToolTip) {
        showCutTextTip(static_cast<QHelpEvent *>(event));
        // Handled here, so the view shows no tooltip of its own.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace cxycg
