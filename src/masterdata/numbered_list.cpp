/*
 * Keeps its own QStandardItemModel with a row-number column followed by the caller's texts, and
 * turns the view's selection changes and double clicks into row signals. setRows rebuilds every
 * row from the given list in its order, and rowTexts reads back everything after column 0. Callers
 * can therefore index their own data by the row numbers the signals carry.
 */
#include "masterdata/numbered_list.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace cxycg {

NumberedList::NumberedList(const QStringList &titles, QWidget *parent)
    : CellColourListView(parent), m_rows(new QStandardItemModel(this))
{
    // The caller's titles start at column 1, so two titles give a model of three columns.
    m_rows->setHorizontalHeaderLabels(QStringList{QStringLiteral("序号")} + titles);
    setModel(m_rows);
    horizontalHeader()->setStretchLastSection(true);
    // Other code reads this 48 back as column 0's width when it shares out the rest of the list's
    // width.
    setColumnWidth(0, 48);
    // Selections, not the current index: the view moves its current index to the first row by
    // itself when it takes the focus, and that chooses nothing.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = selectionModel()->selectedRows();
        // Only the first selected row is reported, and an emptied selection emits nothing.
        if (!rows.isEmpty())
            emit rowSelected(rows.first().row());
    });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { emit rowDoubleClicked(index.row()); });
}

void NumberedList::setRows(const QList<QStringList> &rows)
{
    m_rows->removeRows(0, m_rows->rowCount());
    for (int i = 0; i < rows.size(); ++i) {
        // The number is text built from i + 1, so the third row shows "3".
        QList<QStandardItem *> items{new QStandardItem(QString::number(i + 1))};
        for (const QString &text : rows.at(i))
            items << new QStandardItem(text);
        m_rows->appendRow(items);
    }
}

int NumberedList::rowCount() const
{
    return m_rows->rowCount();
}

QStringList NumberedList::rowTexts(int row) const
{
    QStringList texts;
    // Starting at 1 skips the number column, so the texts line up with what setRows was given.
    for (int column = 1; column < m_rows->columnCount(); ++column)
        texts << m_rows->data(m_rows->index(row, column)).toString();
    return texts;
}

bool NumberedList::hasSelectedRow() const
{
    return selectionModel()->hasSelection();
}

} // namespace cxycg
