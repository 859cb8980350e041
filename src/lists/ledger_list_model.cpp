/*
 * Lists ledger lines without reading them all: readLedgerListing fetches only the matching IDs and
 * the column sums, and the model reads lines a page at a time when a view, printing or export asks
 * for a cell. The IDs are held as parts, each tied to one table; a model row counts across all
 * parts, and locate turns it into a part and an index. Read pages are kept in m_pages up to
 * keptPages, with m_pageOrder recording use so the least recently used is dropped first. load,
 * showListing, show and clear reset the model through forgetRows, so no kept page outlives the IDs
 * it was read for; append adds rows in place.
 */
#include "lists/ledger_list_model.h"

#include "data/database.h"
#include "data/store_rows.h"
#include "data/stored_values.h"
#include "data/text_forms.h"

#include <QSize>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <iterator>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

QString quotedColumn(LineColumn column)
{
    return SqlDialect::quoted(lineColumnName(column));
}

// The condition of a query and its values, after " WHERE ".
QString queryCondition(const LedgerQuery &query, const SqlDialect &dialect, QVariantList *values)
{
    // Values are appended in the same order as their placeholders, which the caller's statement
    // relies on.
    QStringList conditions;
    const QString site = quotedColumn(LineColumn::Site);
    if (query.site.isEmpty()) {
        // No site chosen matches lines whose site is NULL or empty.
        conditions << u"(%1 IS NULL OR %1 = '')"_s.arg(site);
    } else {
        conditions << site + u" = ?"_s;
        *values << query.site;
    }
    const QString day = quotedColumn(LineColumn::StockInDate);
    // from is inclusive and until exclusive, both at midnight, so until names the first day left
    // out.
    if (query.from) {
        conditions << day + u" >= ?"_s;
        *values << storedDate(QDateTime(*query.from, QTime(0, 0)));
    }
    if (query.until) {
        conditions << day + u" < ?"_s;
        *values << storedDate(QDateTime(*query.until, QTime(0, 0)));
    }
    // A set text is compared even when it is empty, so an empty text matches only empty values,
    // unlike the contains tests below.
    const auto equals = [&](const std::optional<QString> &text, LineColumn column) {
        if (text) {
            conditions << quotedColumn(column) + u" = ?"_s;
            *values << *text;
        }
    };
    equals(query.deliveryNumber, LineColumn::DeliveryNumber);
    equals(query.approval, LineColumn::Approval);
    equals(query.paymentRemark, LineColumn::PaymentRemark);
    equals(query.asset, LineColumn::Asset);
    const auto contains = [&](const std::optional<QString> &text, LineColumn column) {
        // Nothing to look for filters nothing.
        if (text && !text->isEmpty()) {
            conditions << dialect.containsCondition(quotedColumn(column));
            *values << *text;
        }
    };
    contains(query.remarkContains, LineColumn::Remark);
    contains(query.goodsNameContains, LineColumn::GoodsName);
    return conditions.join(u" AND "_s);
}

// Appends the lines read for the IDs to the page in the order of the IDs. The store gives a
// table's lines for a list of IDs in the IDs' order when they are ascending, as a query's are:
// they are then taken as they came; otherwise each is looked up by its ID. The IDs of one table
// are distinct, so each line is taken once; a line deleted meanwhile shows empty.
void placeInIdOrder(const QList<qint64> &ids, QList<PurchaseLine> found, QList<PurchaseLine> *page)
{
    // Example: IDs [5, 9, 12] read as [5, 9, 12] are taken as they came; if 9 was deleted the read
    // gives [5, 12], the sizes differ, and the lookup below puts an empty line in 9's place.
    const bool inOrder =
        found.size() == ids.size() &&
        std::equal(ids.cbegin(), ids.cend(), found.cbegin(),
                   [](qint64 id, const PurchaseLine &line) { return line.id == id; });
    if (inOrder) {
        // Moving the whole list into an empty page avoids moving each line.
        if (page->isEmpty())
            *page = std::move(found);
        else
            std::move(found.begin(), found.end(), std::back_inserter(*page));
        return;
    }
    QHash<qint64, qsizetype> byId;
    byId.reserve(found.size());
    for (qsizetype at = 0; at < found.size(); ++at)
        byId.insert(found.at(at).id, at);
    for (qint64 id : ids) {
        const auto place = byId.constFind(id);
        page->append(place == byId.cend() ? PurchaseLine() : std::move(found[place.value()]));
    }
}

// Reads the lines of one table with the IDs, in the order the store gives them.
bool readLines(Database &database, LedgerTable table, const QList<qint64> &ids,
               LineListReader *reader, const LineColumns &columns, QList<PurchaseLine> *lines,
               QString *error)
{
    // One statement for all the IDs, with the list passed as a single text value through the
    // dialect.
    StoreRows rows(
        database,
        selectLinesStatement(table, columns) + u" WHERE "_s +
            database.dialect().idListCondition(SqlDialect::quoted(lineColumnName(LineColumn::Id))),
        {database.dialect().idListText(ids)});
    lines->reserve(ids.size());
    while (rows.next()) {
        PurchaseLine &line = lines->emplace_back();
        // Values are read by position, so the statement's columns must be in the order of columns.
        for (int at = 0; at < columns.size(); ++at)
            reader->read(&line, at, rows.value(at));
    }
    *error = rows.error();
    return error->isEmpty();
}

} // namespace

bool readLedgerListing(Database &database, const LedgerQuery &query, const LineColumns &summed,
                       LedgerListing *listing, QString *error)
{
    QVariantList values;
    const QString table = SqlDialect::quoted(tableName(query.table));
    const QString where = u" WHERE "_s + queryCondition(query, database.dialect(), &values);
    // The listing takes the query's table from the start, so even a failed read leaves it tied to
    // that table.
    listing->rows = LedgerRows{query.table, {}};
    listing->totals.clear();
    // A big site has tens of thousands of IDs, each a fraction of the driver's cost on SQLite.
    StoreRows ids(database, u"SELECT \"ID\" FROM "_s + table + where + u" ORDER BY \"ID\""_s,
                  values);
    // Ordered by ID, which is the ascending order placeInIdOrder expects when reading pages.
    while (ids.next())
        listing->rows.ids.append(ids.integer(0));
    if (!ids.error().isEmpty()) {
        *error = ids.error();
        return false;
    }
    QSqlQuery sum(database.connection());
    sum.setForwardOnly(true);
    QStringList sums;
    for (LineColumn column : summed)
        sums << u"SUM(num(%1))"_s.arg(quotedColumn(column));
    // The sums use the same condition and values as the ID query, so totals and rows agree.
    if (!run(sum, u"SELECT "_s + sums.join(u", "_s) + u" FROM "_s + table + where, values) ||
        !sum.next()) {
        *error = errorText(sum.lastError());
        return false;
    }
    for (int at = 0; at < summed.size(); ++at)
        listing->totals << sum.value(at).toDouble();
    return true;
}

LedgerListModel::LedgerListModel(Database &database, QList<LedgerListColumn> columns,
                                 QObject *parent)
    : QAbstractTableModel(parent), m_database(database), m_columns(std::move(columns))
{
    // The ID is always read first, so placeInIdOrder can match lines to IDs; each line column is
    // read once, however often it is shown.
    m_read << LineColumn::Id;
    for (const LedgerListColumn &column : std::as_const(m_columns)) {
        if (column.kind == LedgerListColumn::Kind::Line && !m_read.contains(column.column))
            m_read << column.column;
    }
}

bool LedgerListModel::load(const LedgerQuery &query, QString *error)
{
    LedgerListing listing;
    if (!readLedgerListing(m_database, query, m_summed, &listing, error)) {
        // Even on failure the model is reset to the new query with no rows, so the view never
        // shows the previous query's rows, and tableAt falls back to the new query's table.
        beginResetModel();
        m_query = query;
        forgetRows();
        endResetModel();
        return false;
    }
    showListing(query, std::move(listing));
    return true;
}

void LedgerListModel::showListing(const LedgerQuery &query, LedgerListing listing)
{
    beginResetModel();
    m_query = query;
    forgetRows();
    m_totals = std::move(listing.totals);
    m_rowCount = listing.rows.ids.size();
    m_parts << std::move(listing.rows);
    endResetModel();
}

void LedgerListModel::show(const QList<LedgerRows> &parts)
{
    beginResetModel();
    forgetRows();
    for (const LedgerRows &part : parts) {
        if (!part.ids.isEmpty()) {
            m_parts << part;
            m_rowCount += part.ids.size();
        }
    }
    endResetModel();
}

void LedgerListModel::append(const LedgerRows &part)
{
    if (part.ids.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_rowCount), int(m_rowCount + part.ids.size() - 1));
    // The last page read may have been short; it is read again with the new rows.
    m_pages.remove(int(m_rowCount / pageSize));
    m_pageOrder.removeOne(int(m_rowCount / pageSize));
    // Rows of the same table join the last part, which keeps the parts few and locate short.
    if (!m_parts.isEmpty() && m_parts.last().table == part.table)
        m_parts.last().ids += part.ids;
    else
        m_parts << part;
    m_rowCount += part.ids.size();
    endInsertRows();
}

void LedgerListModel::clear()
{
    beginResetModel();
    forgetRows();
    endResetModel();
}

void LedgerListModel::forgetRows()
{
    m_parts.clear();
    m_rowCount = 0;
    m_totals.clear();
    m_pages.clear();
    m_pageOrder.clear();
}

bool LedgerListModel::locate(qsizetype row, int *part, qsizetype *index) const
{
    if (row < 0)
        return false;
    // A linear walk over the parts; a negative row or one past the end gives false.
    for (int at = 0; at < m_parts.size(); ++at) {
        const qsizetype size = m_parts.at(at).ids.size();
        if (row < size) {
            *part = at;
            *index = row;
            return true;
        }
        row -= size;
    }
    return false;
}

qint64 LedgerListModel::idAt(int row) const
{
    int part = 0;
    qsizetype index = 0;
    // -1 when the row is outside every part.
    return locate(row, &part, &index) ? m_parts.at(part).ids.at(index) : -1;
}

LedgerTable LedgerListModel::tableAt(int row) const
{
    int part = 0;
    qsizetype index = 0;
    return locate(row, &part, &index) ? m_parts.at(part).table : m_query.table;
}

const LedgerListModel::Page *LedgerListModel::page(int index) const
{
    if (const auto found = m_pages.constFind(index); found != m_pages.cend()) {
        // Every cell of a screen asks for its page: the order changes only when the page does.
        if (m_pageOrder.last() != index) {
            m_pageOrder.removeOne(index);
            m_pageOrder.append(index);
        }
        return &found.value();
    }
    const qsizetype first = qsizetype(index) * pageSize;
    const qsizetype end = std::min(first + pageSize, m_rowCount);
    int part = 0;
    qsizetype at = 0;
    // A page past the rows, or one that cannot be located, gives nullptr and nothing is read.
    if (first >= end || !locate(first, &part, &at))
        return nullptr;
    Page read;
    read.lines.reserve(end - first);
    // A page may begin in one part and end in the next: one statement for each table's share.
    for (qsizetype wanted = end - first; wanted > 0; ++part, at = 0) {
        const LedgerRows &rows = m_parts.at(part);
        const QList<qint64> ids = rows.ids.mid(at, std::min(wanted, rows.ids.size() - at));
        wanted -= ids.size();
        LineListReader reader(rows.table, m_read);
        QList<PurchaseLine> found;
        QString error;
        if (!readLines(m_database, rows.table, ids, &reader, m_read, &found, &error)) {
            // A failed read keeps nothing, so the page is tried again the next time it is asked
            // for.
            m_error = error;
            return nullptr;
        }
        const qsizetype placed = read.lines.size();
        placeInIdOrder(ids, std::move(found), &read.lines);
        // The cells are written once, as the page is read: a view asks for each many times, and
        // printing and export read every one.
        for (qsizetype row = placed; row < read.lines.size(); ++row) {
            for (const LedgerListColumn &column : m_columns) {
                // The cells lie row after row, m_columns.size() per line, which is the layout
                // text() indexes into.
                read.cells.append(column.kind == LedgerListColumn::Kind::Line
                                      ? reader.cellText(read.lines.at(row), column.column)
                                      : QString());
            }
        }
    }
    // When full, the least recently used page is dropped before the new one is kept.
    if (m_pages.size() >= keptPages) {
        m_pages.remove(m_pageOrder.takeFirst());
    }
    m_pageOrder.append(index);
    return &m_pages.insert(index, std::move(read)).value();
}

const PurchaseLine *LedgerListModel::keptLine(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    const Page *kept = page(row / pageSize);
    const qsizetype at = row % pageSize;
    // nullptr when the page could not be read or is short at that place.
    return kept && at < kept->lines.size() ? &kept->lines.at(at) : nullptr;
}

PurchaseLine LedgerListModel::lineAt(int row) const
{
    const PurchaseLine *line = keptLine(row);
    return line ? *line : PurchaseLine();
}

QString LedgerListModel::text(int row, int column) const
{
    const LedgerListColumn &shown = m_columns.at(column);
    switch (shown.kind) {
    // The row number and the ID come from the row and the ID lists, without reading the page.
    case LedgerListColumn::Kind::RowNumber:
        return QString::number(row + 1);
    case LedgerListColumn::Kind::Id:
        return QString::number(idAt(row));
    case LedgerListColumn::Kind::Line:
        break;
    }
    if (row < 0 || row >= m_rowCount)
        return lineCellText(PurchaseLine(), shown.column);
    const Page *kept = page(row / pageSize);
    const qsizetype at = qsizetype(row % pageSize) * m_columns.size() + column;
    return kept && at < kept->cells.size() ? kept->cells.at(at)
                                           : lineCellText(PurchaseLine(), shown.column);
}

int LedgerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rowCount();
}

int LedgerListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount();
}

QVariant LedgerListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::ForegroundRole && m_colour) {
        const PurchaseLine *line = keptLine(index.row());
        // The colour rule gets an empty line when the row's page cannot be read, so it still
        // decides.
        if (const std::optional<QColor> colour =
                m_colour(line ? *line : PurchaseLine(), index.column()))
            return *colour;
    }
    return {};
}

QVariant LedgerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    // The widths are the row source's; a size hint here would set the header's height too.
    if (role == Qt::DisplayRole)
        return caption(section);
    // Only the display role is answered for horizontal sections in range; every other role gives
    // nothing.
    return {};
}

} // namespace cxycg
