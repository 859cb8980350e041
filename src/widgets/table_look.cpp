/*
 * Gives a QTableView the program's shared look and sizes its columns to fit their text.
 * setUpTableLook installs a delegate that keeps each cell's own text colour when the cell is
 * selected, fixes the row height and then calls fitRowHeightToFont. widthForText measures a string
 * in the view's font and adds the check box and its spacing for checkable columns. fitNumberColumn
 * applies that width to the row count.
 */
#include "widgets/table_look.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

namespace cxycg {

namespace {

class ColourKeepingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant foreground = index.data(Qt::ForegroundRole);
        // Only a value that converts to a brush replaces the selection's text colour. Cells with
        // no foreground keep the style's highlighted text.
        if (foreground.canConvert<QBrush>())
            option->palette.setBrush(QPalette::HighlightedText, foreground.value<QBrush>());
    }
};

} // namespace

void setUpTableLook(QTableView &view)
{
    view.setItemDelegate(new ColourKeepingDelegate(&view));
    view.setWordWrap(false);
    view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.horizontalHeader()->setHighlightSections(false);
    fitRowHeightToFont(view);
}

void fitRowHeightToFont(QTableView &view)
{
    // Eight pixels over the font's height leave room for the cell margins. For example, a 16-pixel
    // font gives 24-pixel rows.
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 8);
}

int widthForText(const QTableView &view, const QString &widest, int least, bool checkable)
{
    // The cell's margins on both sides, with room to spare for a style that draws them wider.
    const int padding = 12;
    int width = view.fontMetrics().horizontalAdvance(widest) + padding;
    if (checkable) {
        const QStyle *style = view.style();
        width += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view) +
                 style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &view);
    }
    return std::max(least, width);
}

void fitNumberColumn(QTableView &view, int column, int least, bool checkable)
{
    // With no model or no rows the width is still measured for "1", so the column never drops
    // below one digit's width or least.
    const int largest = view.model() ? view.model()->rowCount() : 0;
    view.setColumnWidth(
        column, widthForText(view, QString::number(std::max(1, largest)), least, checkable));
}

} // namespace cxycg
