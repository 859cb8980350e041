#include "widgets/table_look.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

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
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 8);
}

} // namespace cxycg
