/*
 * Presents the collection batches as a flat table, one row per batch, with a tickable choice
 * column. setBatches replaces every row at once and works out each row's remaining-days text
 * there. text() makes each cell's words, and both the view's display and the printout are built
 * from it, so screen and paper read alike. removeTicked drops the chosen rows. columnSum and
 * siteSales add up whatever rows remain.
 */
#include "collection/collection_model.h"

#include "collection/grid_report.h"
#include "data/text_forms.h"

#include <QBrush>
#include <QColor>

namespace cxycg {
namespace {

// A column's header caption and its width on screen.
struct ColumnLook {
    const char16_t *caption;
    int width;
};

// Indexed by the Column enum, so the entries must keep that enum's order. The two "回款" entries are
// the paid marks that follow the consumables and fixed-assets amounts.
constexpr ColumnLook columnLooks[CollectionModel::ColumnCount] = {
    {u"序号", 40},      {u"项目名称", 100},       {u"出库日期", 100},   {u"收款日期", 100},
    {u"入库/次数", 65}, {u"销售总金额", 120},     {u"采购总金额", 120}, {u"耗材资产总金额", 100},
    {u"回款", 40},      {u"固定资产总金额", 100}, {u"回款", 40},        {u"选择", 40},
    {u"剩余天数", 70},
};

// A paid class shows red and an unpaid one blue; a batch paid in full gets a grey row with black
// text instead.
const QColor paidColour(255, 0, 0);
const QColor unpaidColour(0, 0, 255);
const QColor paidBackRowColour(192, 192, 192);

} // namespace

CollectionModel::CollectionModel(QObject *parent) : QAbstractTableModel(parent) {}

// The remaining-days text is worked out here against the given day. It stays as it is until the
// batches are set again.
void CollectionModel::setBatches(const QList<CollectionBatch> &batches, const QDate &today)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(batches.size());
    for (const CollectionBatch &batch : batches)
        m_rows.append({batch, remainingText(batch, today), batch.fullyPaid()});
    endResetModel();
}

int CollectionModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and no cell has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CollectionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Shared by the display role and printout(). The choice column falls to the default case, so its
// text is empty. The number is the row's place plus one, not a stored value, so it changes when
// rows are removed.
QString CollectionModel::text(int row, int column) const
{
    const Row &line = m_rows.at(row);
    const CollectionBatch &batch = line.batch;
    switch (column) {
    case Number:
        return QString::number(row + 1);
    case Site:
        return batch.site;
    case IssueDate:
        return batchDateText(batch.issueDate);
    case PaymentDate:
        return batchDateText(batch.paymentDate);
    case PaymentRemark:
        return batch.paymentRemark;
    case Sales:
        return plainNumberText(batch.sales);
    case Purchases:
        return plainNumberText(batch.purchases);
    case Consumables:
        return plainNumberText(batch.consumables);
    case ConsumablesMark:
        return paidMark(batch.consumablesPaid);
    case FixedAssets:
        return plainNumberText(batch.fixedAssets);
    case FixedAssetsMark:
        return paidMark(batch.fixedAssetsPaid);
    case Remaining:
        return line.remaining;
    default:
        return {};
    }
}

QVariant CollectionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const int column = index.column();
    // Full payment outranks the per-class colours below.
    const bool paidBack = row.batch.fullyPaid();
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), column);
    case Qt::CheckStateRole:
        if (column == Choice)
            return row.ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        if (paidBack)
            return QBrush(Qt::black);
        if (column == Consumables || column == ConsumablesMark)
            return QBrush(row.batch.consumablesPaid ? paidColour : unpaidColour);
        if (column == FixedAssets || column == FixedAssetsMark)
            return QBrush(row.batch.fixedAssetsPaid ? paidColour : unpaidColour);
        return {};
    case Qt::BackgroundRole:
        return paidBack ? QVariant(QBrush(paidBackRowColour)) : QVariant();
    case Qt::TextAlignmentRole:
        return column == Site ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                              : QVariant(Qt::AlignCenter);
    default:
        return {};
    }
}

bool CollectionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the choice column's check state can be set. Any value other than Qt::Checked, for
    // example PartiallyChecked, unticks the row.
    if (!index.isValid() || index.column() != Choice || role != Qt::CheckStateRole)
        return false;
    m_rows[index.row()].ticked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags CollectionModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == Choice)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant CollectionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount) {
        return caption(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Walks from the last row back to the first. Example: with five rows and rows 1, 2 and 4 ticked,
// row 4 goes alone, row 3 is skipped, then rows 1 to 2 go together in one removal, and the method
// returns 3.
int CollectionModel::removeTicked()
{
    int removed = 0;
    // From the end, so each removal leaves the rows still to look at where they were; runs of
    // ticked rows go in one step.
    for (int row = static_cast<int>(m_rows.size()) - 1; row >= 0;) {
        if (!m_rows.at(row).ticked) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && m_rows.at(first - 1).ticked)
            --first;
        beginRemoveRows({}, first, row);
        m_rows.remove(first, row - first + 1);
        endRemoveRows();
        removed += row - first + 1;
        row = first - 1;
    }
    // The row numbers follow the rows' places.
    if (removed > 0 && !m_rows.isEmpty())
        emit dataChanged(index(0, Number), index(rowCount() - 1, Number), {Qt::DisplayRole});
    return removed;
}

// Only the four amount columns add anything; any other column, such as Number, sums to 0.
double CollectionModel::columnSum(int column) const
{
    double sum = 0;
    for (const Row &row : m_rows) {
        const CollectionBatch &batch = row.batch;
        sum += column == Sales         ? batch.sales
               : column == Purchases   ? batch.purchases
               : column == Consumables ? batch.consumables
               : column == FixedAssets ? batch.fixedAssets
                                       : 0;
    }
    return sum;
}

// The site name must match exactly, and only rows still present count.
double CollectionModel::siteSales(const QString &site) const
{
    double sum = 0;
    for (const Row &row : m_rows) {
        if (row.batch.site == site)
            sum += row.batch.sales;
    }
    return sum;
}

// No range check: column must lie between 0 and ColumnCount - 1.
QString CollectionModel::caption(int column)
{
    return QString::fromUtf16(columnLooks[column].caption);
}

int CollectionModel::screenWidth(int column)
{
    return columnLooks[column].width;
}

GridPrintout CollectionModel::printout(const QString &title) const
{
    GridPrintout printout;
    printout.title = title;
    for (int column = 0; column < ColumnCount; ++column) {
        printout.captions << caption(column);
        // A width of 0 keeps the choice column out of sight on paper, while its empty text still
        // fills each row.
        printout.widths << (column == Choice ? 0 : screenWidth(column));
    }
    printout.rows.reserve(m_rows.size());
    for (int row = 0; row < m_rows.size(); ++row) {
        QStringList texts;
        for (int column = 0; column < ColumnCount; ++column)
            texts << text(row, column);
        printout.rows << texts;
    }
    return printout;
}

} // namespace cxycg
