#pragma once

#include "widgets/cell_colour_list.h"

#include <QStringList>

class QStandardItemModel;

namespace cxycg {

// The report-style list the master data windows show their rows in: a first column that numbers
// the rows from 1 in table order, then each row's texts.
class NumberedList : public CellColourListView {
    Q_OBJECT

public:
    // The titles of the columns after the row number's "序号".
    explicit NumberedList(const QStringList &titles, QWidget *parent = nullptr);

    // Replaces every row; the selection goes with them.
    void setRows(const QList<QStringList> &rows);
    int rowCount() const;
    // The texts of a row without its number.
    QStringList rowTexts(int row) const;
    bool hasSelectedRow() const;

signals:
    // The user moved the selection to a row (by mouse or keyboard).
    void rowSelected(int row);
    void rowDoubleClicked(int row);

private:
    QStandardItemModel *m_rows;
};

} // namespace cxycg
