/*
 * Gives single cells of any table model their own text and background colours.
 * CellColourProxyModel keeps a hash from (row, column) to colours and answers the two colour roles
 * from it, and CellColourListView shows every model it is given through that proxy. Each change to
 * the hash emits dataChanged for the cells it touched, limited to those the model has, so the view
 * repaints them.
 */
#include "widgets/cell_colour_list.h"

#include "widgets/table_look.h"

#include <QEvent>
#include <QHeaderView>
#include <algorithm>
#include <limits>

namespace cxycg {

void CellColourProxyModel::setOwnColours(const QColor &text, const QColor &background)
{
    m_ownText = text;
    m_ownBackground = background;
}

void CellColourProxyModel::setCellColours(int row, int column, const QColor &text,
                                          const QColor &background)
{
    const Cell cell(row, column);
    // Setting a cell to the own colours removes its entry; if it had none, nothing changed and no
    // repaint is asked for.
    if (text == m_ownText && background == m_ownBackground) {
        if (m_colours.remove(cell) == 0)
            return;
    } else {
        m_colours.insert(cell, Colours{text, background});
    }
    cellsChanged(row, column, row, column);
}

void CellColourProxyModel::clearCellColours()
{
    if (m_colours.isEmpty())
        return;
    // One dataChanged covers the box around all entries: entries at (2, 5) and (7, 1) give rows 2
    // to 7 and columns 1 to 5.
    int top = std::numeric_limits<int>::max();
    int left = top;
    int bottom = 0;
    int right = 0;
    for (auto it = m_colours.cbegin(); it != m_colours.cend(); ++it) {
        top = std::min(top, it.key().first);
        bottom = std::max(bottom, it.key().first);
        left = std::min(left, it.key().second);
        right = std::max(right, it.key().second);
    }
    m_colours.clear();
    cellsChanged(top, left, bottom, right);
}

bool CellColourProxyModel::hasCellColours(int row, int column) const
{
    return m_colours.contains(Cell(row, column));
}

QVariant CellColourProxyModel::data(const QModelIndex &index, int role) const
{
    // With no entries the lookup is skipped, so an uncoloured list costs one check per cell.
    if ((role == Qt::ForegroundRole || role == Qt::BackgroundRole) && !m_colours.isEmpty()) {
        const auto it = m_colours.constFind(Cell(index.row(), index.column()));
        if (it != m_colours.cend())
            return QBrush(role == Qt::ForegroundRole ? it->text : it->background);
    }
    return QIdentityProxyModel::data(index, role);
}

// Tells the view to repaint the changed cells that exist in the model; an entry may name a cell
// the model does not have (yet).
void CellColourProxyModel::cellsChanged(int top, int left, int bottom, int right)
{
    const int rows = rowCount();
    const int columns = columnCount();
    // A box wholly outside the model is dropped; one that overlaps it is clipped to row and column
    // 0 and to the last row and column.
    if (top >= rows || left >= columns || bottom < 0 || right < 0)
        return;
    emit dataChanged(index(std::max(top, 0), std::max(left, 0)),
                     index(std::min(bottom, rows - 1), std::min(right, columns - 1)),
                     {Qt::ForegroundRole, Qt::BackgroundRole});
}

CellColourListView::CellColourListView(QWidget *parent)
    : QTableView(parent), m_colours(new CellColourProxyModel(this))
{
    // The base setModel is called directly, since the override below only swaps the proxy's
    // source.
    QTableView::setModel(m_colours);
    setUpTableLook(*this);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setShowGrid(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    takeOwnColoursFromPalette();
}

void CellColourListView::setModel(QAbstractItemModel *model)
{
    // Handing the view its own proxy would make the proxy its own source, so that call is ignored.
    if (model != m_colours)
        m_colours->setSourceModel(model);
}

void CellColourListView::setCellColours(int row, int column, const QColor &text,
                                        const QColor &background)
{
    m_colours->setCellColours(row, column, text, background);
}

void CellColourListView::setCellTextColour(int row, int column, const QColor &text)
{
    // Takes the own background current at this call; a text colour that also equals the own text
    // then removes the entry.
    m_colours->setCellColours(row, column, text, m_colours->ownBackgroundColour());
}

void CellColourListView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        takeOwnColoursFromPalette();
    if (event->type() == QEvent::FontChange)
        fitRowHeightToFont(*this);
    QTableView::changeEvent(event);
}

void CellColourListView::takeOwnColoursFromPalette()
{
    // Entries already set keep their colours when the palette changes; only later calls compare
    // against the new own colours.
    m_colours->setOwnColours(palette().color(QPalette::Text), palette().color(QPalette::Base));
}

} // namespace cxycg
