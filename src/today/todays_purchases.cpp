/*
 * Reads one day's pending purchase lines from the store and holds them in a flat table model whose
 * last item is a totals row. readDaysPendingLines runs one parameterised query and appends each
 * row it reads. DaysLinesModel::fill replaces the whole list, while dropTicked thins out the
 * existing one. Both rebuild the totals item through addTotals inside a model reset, then emit
 * totalLabelChanged.
 */
#include "today/todays_purchases.h"

#include "data/database.h"
#include "data/stored_values.h"
#include "data/text_forms.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

const LineColumns &listedColumns()
{
    // The order must match the Column enum after NumberColumn, because fill appends these texts
    // right after the number and the enum indexes them.
    static const LineColumns columns{LineColumn::ChangeDate,    LineColumn::Site,
                                     LineColumn::GoodsName,     LineColumn::Specification,
                                     LineColumn::Unit,          LineColumn::Quantity,
                                     LineColumn::PurchasePrice, LineColumn::PurchaseAmount,
                                     LineColumn::Remark,        LineColumn::DeliveryNumber};
    return columns;
}

} // namespace

bool readDaysPendingLines(Database &database, const QDate &day, QList<PurchaseLine> *lines,
                          QString *error)
{
    const LedgerTable table = LedgerTable::PendingLines;
    const QString changeDate = SqlDialect::quoted(lineColumnName(LineColumn::ChangeDate));
    // %2 is used twice, so a day D becomes change date >= D 00:00 and < D+1 00:00, matching the
    // two date values below.
    const QString sql = selectLinesStatement(table, listedColumns()) +
                        u" WHERE %1 = ? AND %2 >= ? AND %2 < ? ORDER BY \"ID\""_s.arg(
                            SqlDialect::quoted(lineColumnName(LineColumn::Approval)), changeDate);
    const QVariantList values{stateText(ApprovalState::Pending),
                              storedDate(QDateTime(day, QTime(0, 0))),
                              storedDate(QDateTime(day.addDays(1), QTime(0, 0)))};
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    // For an invalid day the short-circuit skips the query entirely, and the error text comes from
    // the ternary rather than from the query.
    if (!day.isValid() || !run(query, sql, values)) {
        *error = day.isValid() ? errorText(query.lastError()) : u"日期无效"_s;
        return false;
    }
    // Lines are appended to whatever *lines already holds; nothing is cleared here.
    while (query.next())
        lines->append(lineFromQuery(query, table, listedColumns()));
    // A failure during iteration also stops next(), so it is caught only by this check after the
    // loop.
    if (query.lastError().isValid()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

QString daysTotalLabel(double sum)
{
    return u"合计："_s + twoDecimalText(sum) + u"元 【"_s + chineseCapitalText(sum) + u" 】"_s;
}

DaysLinesModel::DaysLinesModel(QObject *parent) : QAbstractTableModel(parent) {}

void DaysLinesModel::fill(const QList<PurchaseLine> &lines)
{
    // The signal is emitted after endResetModel, so anything listening to the label sees the
    // finished list.
    beginResetModel();
    m_items.clear();
    m_total = 0;
    for (const PurchaseLine &line : lines) {
        Item item;
        // Lines are numbered from 1, so with n lines the totals item added afterwards gets n+1.
        item.texts << QString::number(m_items.size() + 1);
        for (LineColumn column : listedColumns())
            item.texts << lineCellText(line, column);
        // The sum comes from the amount text, so an amount that is not a number adds nothing.
        m_total += numberFromText(line.purchaseAmount);
        m_items << item;
    }
    if (m_items.isEmpty()) {
        m_label.clear();
    } else {
        addTotals(u"合计总额"_s);
    }
    endResetModel();
    emit totalLabelChanged(m_label);
}

void DaysLinesModel::dropTicked()
{
    beginResetModel();
    QList<Item> kept;
    m_total = 0;
    for (Item &item : m_items) {
        if (item.totals || item.ticked)
            continue;
        item.texts[NumberColumn] = QString::number(kept.size() + 1);
        // The sum is taken again from the displayed amount text, since the PurchaseLine objects
        // are no longer kept.
        m_total += numberFromText(item.texts.at(PurchaseAmountColumn));
        kept << item;
    }
    m_items = kept;
    // Unlike fill, a totals item is added even when nothing is kept, so the label then shows a
    // zero sum.
    addTotals(u"合计总额："_s);
    endResetModel();
    emit totalLabelChanged(m_label);
}

void DaysLinesModel::addTotals(const QString &caption)
{
    Item totals;
    totals.totals = true;
    // The list holds ColumnCount empty strings, so every column index used by text() and data()
    // exists.
    totals.texts = QStringList(ColumnCount);
    totals.texts[NumberColumn] = QString::number(m_items.size() + 1);
    totals.texts[PurchasePriceColumn] = caption;
    totals.texts[PurchaseAmountColumn] = u"＄"_s + twoDecimalText(m_total);
    m_items << totals;
    m_label = daysTotalLabel(m_total);
}

int DaysLinesModel::lineCount() const
{
    int count = 0;
    for (const Item &item : m_items)
        count += item.totals ? 0 : 1;
    return count;
}

bool DaysLinesModel::isTotals(int row) const
{
    // An out-of-range row gives false rather than asserting.
    return row >= 0 && row < m_items.size() && m_items.at(row).totals;
}

QString DaysLinesModel::text(int row, int column) const
{
    if (row < 0 || row >= m_items.size() || column < 0 || column >= ColumnCount)
        return {};
    return m_items.at(row).texts.at(column);
}

int DaysLinesModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

int DaysLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DaysLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.texts.at(index.column());
    case Qt::CheckStateRole:
        // Only line items get a check box, and only in the number column.
        if (index.column() == NumberColumn && !item.totals)
            return item.ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        // Figures line up on the right, as in a ledger.
        if (index.column() == QuantityColumn || index.column() == PurchasePriceColumn ||
            index.column() == PurchaseAmountColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case TotalsRole:
        return item.totals;
    default:
        return {};
    }
}

bool DaysLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only ticking the number column of a line item is accepted; the totals item can never be
    // ticked.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != NumberColumn ||
        m_items.at(index.row()).totals)
        return false;
    m_items[index.row()].ticked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags DaysLinesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == NumberColumn && !m_items.at(index.row()).totals)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant DaysLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // There are eleven captions, one per Column in enum order.
    static const QStringList captions{u"序号"_s,     u"入库日期"_s, u"仓库名称"_s, u"商品名称"_s,
                                      u"规格"_s,     u"单位"_s,     u"数量"_s,     u"采购单价"_s,
                                      u"采购金额"_s, u"备注"_s,     u"CD单号"_s};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= captions.size())
        return {};
    return captions.at(section);
}

} // namespace cxycg
