/*
 * Maps each field of a purchase line to a column of the two ledger tables, the pending lines and
 * the approved lines, and converts values between the line and what is stored. The `columns`
 * array, indexed by LineColumn, drives everything: each entry's kind decides the stored type, how
 * a value is bound, how a stored value is read back and how a cell shows it. From that array one
 * RecordTable is built per table, once, and the statement builders, inserts, lookups and updates
 * all go through it. stateAfter holds the rules for moving a line between approval, asset and
 * payment states. LineListReader adds date caches for reading long lists, and LineUpdate prepares
 * its statement on the first write and reuses it after that.
 */
#include "data/purchase_line.h"

#include "data/database.h"
#include "data/record_table.h"
#include "data/sql_dialect.h"
#include "data/stored_values.h"
#include "data/text_forms.h"

#include <QSqlError>

namespace cxycg {
namespace {

// The stored texts of the states, here and nowhere else. Functions rather than globals, so they
// serve other files' static initialisation too.
QString pendingText()
{
    // The *FromText functions compare against these texts exactly, so a stored text that differs
    // by even one character reads as the fallback state.
    return QStringLiteral("未审批");
}
QString approvedText()
{
    return QStringLiteral("已审批");
}
QString fixedAssetText()
{
    return QStringLiteral("固定资产");
}
QString consumableText()
{
    return QStringLiteral("耗材资产");
}
QString unpaidText()
{
    return QStringLiteral("未收款");
}
QString paidText()
{
    return QStringLiteral("已收款");
}

// How a column is kept: the ID, a text, a day (a date in both tables), a day kept as date text
// while the line is pending and as a date once approved, or one of the three states.
enum class Kind { Id, Text, Day, TableDay, Approval, Asset, Payment };

// The member pointers are set according to kind: text only for Kind::Text, day only for Day and
// TableDay. ID and the three state kinds carry neither, so code must dereference a pointer only
// after checking the kind.
struct Column {
    const char16_t *name;
    Kind kind;
    QString PurchaseLine::*text = nullptr;
    QDateTime PurchaseLine::*day = nullptr;
};

// In the order of LineColumn, which is the stored order.
const Column columns[] = {
    {u"ID", Kind::Id},
    {u"仓库名称", Kind::Text, &PurchaseLine::site},
    {u"入库日期", Kind::Day, nullptr, &PurchaseLine::stockInDate},
    {u"出库日期", Kind::TableDay, nullptr, &PurchaseLine::issueDate},
    {u"CD单号", Kind::Text, &PurchaseLine::deliveryNumber},
    {u"CD编号", Kind::Text, &PurchaseLine::issueNumber},
    {u"商品名称", Kind::Text, &PurchaseLine::goodsName},
    {u"商品规格", Kind::Text, &PurchaseLine::specification},
    {u"商品单位", Kind::Text, &PurchaseLine::unit},
    {u"商品数量", Kind::Text, &PurchaseLine::quantity},
    {u"采购单价", Kind::Text, &PurchaseLine::purchasePrice},
    {u"销售单价", Kind::Text, &PurchaseLine::salePrice},
    {u"采购金额", Kind::Text, &PurchaseLine::purchaseAmount},
    {u"销售金额", Kind::Text, &PurchaseLine::saleAmount},
    {u"备注", Kind::Text, &PurchaseLine::remark},
    {u"审批签名", Kind::Approval},
    {u"CD出库单号", Kind::Text, &PurchaseLine::issueSlip},
    {u"出款编号", Kind::Text, &PurchaseLine::paymentRemark},
    {u"收款日期", Kind::TableDay, nullptr, &PurchaseLine::paymentDate},
    {u"变更日期", Kind::Day, nullptr, &PurchaseLine::changeDate},
    {u"变更资产", Kind::Asset},
    {u"回款情况", Kind::Payment},
};
// This keeps columnOf's indexing by enum value inside the array.
static_assert(std::size(columns) == lineColumnCount, "one entry per LineColumn");

// The array order must match the LineColumn order, because the enum's integer value is used
// directly as the index.
const Column &columnOf(LineColumn column)
{
    return columns[static_cast<int>(column)];
}

// Only the approved table keeps TableDay columns as real dates; the pending table keeps them as
// text.
bool keepsDates(LedgerTable table)
{
    return table == LedgerTable::ApprovedLines;
}

// For example, 出库日期 (issueDate, a TableDay) is Text in the pending table and Date in the approved
// table, while 入库日期 (a Day) is Date in both.
FieldType storedType(const Column &column, LedgerTable table)
{
    switch (column.kind) {
    case Kind::Id:
        return FieldType::Long;
    case Kind::Day:
        return FieldType::Date;
    case Kind::TableDay:
        return keepsDates(table) ? FieldType::Date : FieldType::Text;
    case Kind::Text:
    case Kind::Approval:
    case Kind::Asset:
    case Kind::Payment:
        break;
    }
    // Text and the three state kinds all fall through to here, so states are stored as their
    // texts.
    return FieldType::Text;
}

// Returns an empty text for every kind that is not a state.
QString stateTextOf(const PurchaseLine &line, Kind kind)
{
    switch (kind) {
    case Kind::Approval:
        return stateText(line.state.approval);
    case Kind::Asset:
        return stateText(line.state.asset);
    case Kind::Payment:
        return stateText(line.state.payment);
    case Kind::Id:
    case Kind::Text:
    case Kind::Day:
    case Kind::TableDay:
        break;
    }
    return {};
}

QString joinedNames(const LineColumns &list, const QString &separator)
{
    QStringList quoted;
    quoted.reserve(list.size());
    for (LineColumn column : list)
        quoted << SqlDialect::quoted(lineColumnName(column));
    return quoted.join(separator);
}

} // namespace

// Any state other than Approved gives the pending text.
QString stateText(ApprovalState state)
{
    return state == ApprovalState::Approved ? approvedText() : pendingText();
}

// AssetClass::None is stored as an empty text.
QString stateText(AssetClass state)
{
    switch (state) {
    case AssetClass::FixedAsset:
        return fixedAssetText();
    case AssetClass::Consumable:
        return consumableText();
    case AssetClass::None:
        break;
    }
    return {};
}

QString stateText(PaymentState state)
{
    switch (state) {
    case PaymentState::Unpaid:
        return unpaidText();
    case PaymentState::Paid:
        return paidText();
    case PaymentState::None:
        break;
    }
    return {};
}

// Any other text, an empty or null one included, reads as Pending.
ApprovalState approvalStateFromText(const QString &text)
{
    return text == approvedText() ? ApprovalState::Approved : ApprovalState::Pending;
}

// An unknown or empty text reads as None, so an empty stored value and stateText(AssetClass::None)
// round-trip.
AssetClass assetClassFromText(const QString &text)
{
    if (text == fixedAssetText())
        return AssetClass::FixedAsset;
    return text == consumableText() ? AssetClass::Consumable : AssetClass::None;
}

PaymentState paymentStateFromText(const QString &text)
{
    if (text == unpaidText())
        return PaymentState::Unpaid;
    return text == paidText() ? PaymentState::Paid : PaymentState::None;
}

// Returns nullopt when the command does not apply to the line's state. Approving a pending line as
// a fixed asset gives Approved, FixedAsset, Unpaid; approving a line that is already approved
// gives nullopt. Every command except the two approvals needs an approved line.
std::optional<LineState> stateAfter(const LineState &state, LineCommand command)
{
    const bool approved = state.approval == ApprovalState::Approved;
    LineState next = state;
    switch (command) {
    case LineCommand::ApproveAsFixedAsset:
    case LineCommand::ApproveAsConsumable:
        if (approved)
            return std::nullopt;
        next.approval = ApprovalState::Approved;
        next.asset = command == LineCommand::ApproveAsFixedAsset ? AssetClass::FixedAsset
                                                                 : AssetClass::Consumable;
        next.payment = PaymentState::Unpaid;
        return next;
    case LineCommand::Reverse:
        if (!approved)
            return std::nullopt;
        // Reversal drops asset and payment along with approval, by returning a default-constructed
        // LineState.
        return LineState{};
    case LineCommand::SignFixedAsset:
    case LineCommand::SignConsumable:
        if (!approved)
            return std::nullopt;
        next.asset = command == LineCommand::SignFixedAsset ? AssetClass::FixedAsset
                                                            : AssetClass::Consumable;
        return next;
    case LineCommand::SignPaid:
    case LineCommand::SignUnpaid:
        if (!approved)
            return std::nullopt;
        next.payment = command == LineCommand::SignPaid ? PaymentState::Paid : PaymentState::Unpaid;
        return next;
    }
    // Reached only for a command value outside the enum.
    return std::nullopt;
}

// lineTable and lineTableState undo each other across the two tables.
LedgerTable lineTable(ApprovalState state)
{
    return state == ApprovalState::Approved ? LedgerTable::ApprovedLines
                                            : LedgerTable::PendingLines;
}

ApprovalState lineTableState(LedgerTable table)
{
    return table == LedgerTable::ApprovedLines ? ApprovalState::Approved : ApprovalState::Pending;
}

QString lineColumnName(LineColumn column)
{
    return QString::fromUtf16(columnOf(column).name);
}

// The quoted names joined with ", ", for use in SQL column lists.
QString lineColumnList(const LineColumns &list)
{
    return joinedNames(list, QStringLiteral(", "));
}

QStringList lineColumnNames(const LineColumns &list)
{
    QStringList names;
    names.reserve(list.size());
    for (LineColumn column : list)
        names << lineColumnName(column);
    return names;
}

// Built once on first use; it returns the same list every time.
const LineColumns &enteredLineColumns()
{
    static const LineColumns columns = {
        LineColumn::Site,           LineColumn::StockInDate,   LineColumn::DeliveryNumber,
        LineColumn::GoodsName,      LineColumn::Specification, LineColumn::Unit,
        LineColumn::Quantity,       LineColumn::PurchasePrice, LineColumn::SalePrice,
        LineColumn::PurchaseAmount, LineColumn::SaleAmount,    LineColumn::Remark,
        LineColumn::Approval,       LineColumn::ChangeDate,
    };
    return columns;
}

// The loop starts at 1 to skip ID, at position 0. The result is every other column, in stored
// order.
const LineColumns &storedLineColumns()
{
    static const LineColumns stored = [] {
        LineColumns all;
        for (int i = 1; i < lineColumnCount; ++i)
            all << static_cast<LineColumn>(i);
        return all;
    }();
    return stored;
}

namespace {

// The columns whose texts are numbers, which must be numbers the ledger can read back.
bool isNumberColumn(LineColumn column)
{
    switch (column) {
    case LineColumn::Quantity:
    case LineColumn::PurchasePrice:
    case LineColumn::SalePrice:
    case LineColumn::PurchaseAmount:
    case LineColumn::SaleAmount:
        return true;
    default:
        return false;
    }
}

// Gives an empty text for any column that has no text member, so the number refusal sees empty
// text for non-text columns.
QString columnText(const PurchaseLine &line, LineColumn column)
{
    const QString PurchaseLine::*text = columnOf(column).text;
    return text ? line.*text : QString();
}

} // namespace

// For a TableDay in the pending table, the date is bound as its date text, and an invalid date is
// bound as storedText of an empty text. Day columns are bound as dates in both tables.
QVariant boundLineValue(const PurchaseLine &line, LineColumn column, LedgerTable table)
{
    const Column &definition = columnOf(column);
    switch (definition.kind) {
    case Kind::Id:
        return line.id;
    case Kind::Text:
        return storedText(line.*definition.text);
    case Kind::Day:
        return storedDate(line.*definition.day);
    case Kind::TableDay: {
        const QDateTime &day = line.*definition.day;
        if (keepsDates(table))
            return storedDate(day);
        return storedText(day.isValid() ? dateText(day) : QString());
    }
    case Kind::Approval:
    case Kind::Asset:
    case Kind::Payment:
        return storedText(stateTextOf(line, definition.kind));
    }
    // Reached only for a kind outside the enum.
    return {};
}

// A null stored value becomes an empty text, so a null state column reads as Pending or None, and
// a null ID reads through toLongLong.
void readLineValue(PurchaseLine *line, LineColumn column, LedgerTable table, const QVariant &stored)
{
    const Column &definition = columnOf(column);
    const QString text = stored.isNull() ? QString() : stored.toString();
    switch (definition.kind) {
    case Kind::Id:
        line->id = stored.toLongLong();
        return;
    case Kind::Text:
        line->*definition.text = text;
        return;
    case Kind::Day:
        // Day columns are parsed through the dialect whatever the table, because both tables store
        // them as dates.
        line->*definition.day = stored.isNull() ? QDateTime() : SqlDialect::dateFromStored(stored);
        return;
    case Kind::TableDay:
        if (stored.isNull())
            line->*definition.day = QDateTime();
        else if (keepsDates(table))
            line->*definition.day = SqlDialect::dateFromStored(stored);
        else
            line->*definition.day = dateFromText(text);
        return;
    case Kind::Approval:
        line->state.approval = approvalStateFromText(text);
        return;
    case Kind::Asset:
        line->state.asset = assetClassFromText(text);
        return;
    case Kind::Payment:
        line->state.payment = paymentStateFromText(text);
        return;
    }
}

const QList<ColumnDefinition> &lineColumnDefinitions(LedgerTable table)
{
    return lineRecordTable(table).definition().columns;
}

// ID is shown in decimal and an invalid date as an empty cell. Day and TableDay look the same
// here, whichever table the line came from.
QString lineCellText(const PurchaseLine &line, LineColumn column)
{
    const Column &definition = columnOf(column);
    switch (definition.kind) {
    case Kind::Id:
        return QString::number(line.id);
    case Kind::Text:
        return line.*definition.text;
    case Kind::Day:
    case Kind::TableDay: {
        const QDateTime &day = line.*definition.day;
        return day.isValid() ? dateText(day) : QString();
    }
    case Kind::Approval:
    case Kind::Asset:
    case Kind::Payment:
        return stateTextOf(line, definition.kind);
    }
    return {};
}

// Only plain text columns show exactly what is stored; every other kind needs lineCellTextOfStored
// to convert.
bool lineCellShowsStoredText(LineColumn column)
{
    return columnOf(column).kind == Kind::Text;
}

// Reads the value into a scratch line and shows it, so the cell matches what a full read followed
// by display would give.
QString lineCellTextOfStored(LineColumn column, LedgerTable table, const QVariant &stored)
{
    PurchaseLine line;
    readLineValue(&line, column, table, stored);
    return lineCellText(line, column);
}

namespace {

QString storedTableName(LedgerTable table)
{
    return table == LedgerTable::ApprovedLines ? QStringLiteral("采购出入库的副本")
                                               : QStringLiteral("采购出入库");
}

// Builds one RecordTable column per LineColumn, in enum order. The flag is set only on the ID
// column. The lambdas capture column and table by value, so each stored column binds and reads for
// its own table.
RecordTable<PurchaseLine> buildLineTable(LedgerTable table)
{
    QList<RecordTable<PurchaseLine>::Column> list;
    for (int i = 0; i < lineColumnCount; ++i) {
        const auto column = static_cast<LineColumn>(i);
        const Column &definition = columns[i];
        RecordTable<PurchaseLine>::Column stored{
            {QString::fromUtf16(definition.name), storedType(definition, table),
             definition.kind == Kind::Id},
            [column, table](const PurchaseLine &line) {
                return boundLineValue(line, column, table);
            },
            [column, table](PurchaseLine *line, const QVariant &value) {
                readLineValue(line, column, table, value);
            }};
        // A number column gets a refusal check. It gives an empty text when the value is
        // recordable, and otherwise a message naming the column, the value and the limit printed
        // without decimals.
        if (isNumberColumn(column)) {
            stored.refusal = [column](const PurchaseLine &line) {
                const QString text = columnText(line, column);
                if (isRecordableNumberText(text))
                    return QString();
                return QStringLiteral("“%1”的值“%2”超出可记录的范围（须是绝对值小于 %3 的数）")
                    .arg(lineColumnName(column), text,
                         QString::number(largestRecordableNumber, 'f', 0));
            };
        }
        list << stored;
    }
    return RecordTable<PurchaseLine>(storedTableName(table), list);
}

QList<int> positions(const LineColumns &list)
{
    QList<int> indexes;
    indexes.reserve(list.size());
    for (LineColumn column : list)
        indexes << at(column);
    return indexes;
}

} // namespace

// Both tables are built on the first call, whichever table is asked for, and each is built once.
// Function-local statics are initialised safely even when several threads call this.
const RecordTable<PurchaseLine> &lineRecordTable(LedgerTable table)
{
    static const RecordTable<PurchaseLine> pending = buildLineTable(LedgerTable::PendingLines);
    static const RecordTable<PurchaseLine> approved = buildLineTable(LedgerTable::ApprovedLines);
    return table == LedgerTable::ApprovedLines ? approved : pending;
}

bool boundLineValues(const PurchaseLine &line, LedgerTable table, const LineColumns &list,
                     QVariantList *values, QString *error)
{
    return lineRecordTable(table).boundValues(line, positions(list), values, error);
}

QString selectLinesStatement(LedgerTable table, const LineColumns &list)
{
    return lineRecordTable(table).stored().selectStatement(positions(list));
}

QString insertLineStatement(LedgerTable table, const LineColumns &list)
{
    return lineRecordTable(table).stored().insertStatement(positions(list));
}

QString updateLineStatement(LedgerTable table, const LineColumns &list)
{
    return lineRecordTable(table).stored().updateStatement(positions(list));
}

// Value i of the query must belong to column i of the list, so the query must select exactly this
// list in this order, as selectLinesStatement with the same list does.
PurchaseLine lineFromQuery(const QSqlQuery &query, LedgerTable table, const LineColumns &list)
{
    // Read straight through the column table's reading, without the positions' list: the lists
    // of a million lines come through here.
    PurchaseLine line;
    for (int i = 0; i < list.size(); ++i)
        readLineValue(&line, list.at(i), table, query.value(i));
    return line;
}

// One date cache per position. The same text can read differently in a Day column and in a pending
// TableDay column, so the caches are kept apart.
LineListReader::LineListReader(LedgerTable table, LineColumns columns)
    : m_table(table), m_columns(std::move(columns)), m_dates(m_columns.size())
{}

// When a date arrives as text, each distinct text is parsed once per position and reused after
// that. A list of many lines with few distinct dates then parses only those few.
void LineListReader::read(PurchaseLine *line, int position, const QVariant &stored)
{
    const LineColumn column = m_columns.at(position);
    const Column &definition = columnOf(column);
    const bool isDay = definition.kind == Kind::Day || definition.kind == Kind::TableDay;
    // A store that gives dates as dates (PostgreSQL) has nothing to parse.
    if (!isDay || stored.typeId() != QMetaType::QString) {
        readLineValue(line, column, m_table, stored);
        return;
    }
    // Reads the string in place without copying it; the type check above makes that valid.
    const QString &text = *static_cast<const QString *>(stored.constData());
    QHash<QString, QDateTime> &dates = m_dates[position];
    if (const auto known = dates.constFind(text); known != dates.cend()) {
        line->*definition.day = known.value();
        return;
    }
    readLineValue(line, column, m_table, stored);
    // Whatever readLineValue produced is cached, an invalid date for unreadable text included, so
    // the same text never gets parsed twice.
    dates.insert(text, line->*definition.day);
}

// A single cache keyed by date serves every date column, because lineCellText formats Day and
// TableDay columns the same way.
QString LineListReader::cellText(const PurchaseLine &line, LineColumn column)
{
    const Column &definition = columnOf(column);
    if (definition.kind != Kind::Day && definition.kind != Kind::TableDay)
        return lineCellText(line, column);
    const QDateTime &day = line.*definition.day;
    if (const auto known = m_dateTexts.constFind(day); known != m_dateTexts.cend())
        return known.value();
    const QString text = lineCellText(line, column);
    m_dateTexts.insert(day, text);
    return text;
}

bool lockLineTablesForMove(Database &database)
{
    const QString lock = database.dialect().lockTablesStatement(
        {tableName(LedgerTable::PendingLines), tableName(LedgerTable::ApprovedLines)});
    // The dialect gives an empty statement when it has no table lock, and then there is nothing to
    // run, so the result is true.
    return lock.isEmpty() || database.execute(lock);
}

bool insertLine(Database &database, LedgerTable table, const PurchaseLine &line,
                const LineColumns &list, qint64 *id, QString *error)
{
    return lineRecordTable(table).insertColumns(database, line, positions(list), id, error);
}

// Selects at most one row, matched on the ID column. No row gives Missing. The ID is set from the
// argument because the list may not include ID.
LineLookup readLineById(Database &database, LedgerTable table, qint64 id, const LineColumns &list,
                        PurchaseLine *line, QString *error)
{
    const RecordTable<PurchaseLine> &lines = lineRecordTable(table);
    const QList<int> indexes = positions(list);
    QList<QVariantList> rows;
    if (!lines.stored().select(database, indexes, {{at(LineColumn::Id), id}}, &rows, error, 1))
        return LineLookup::Failed;
    if (rows.isEmpty())
        return LineLookup::Missing;
    *line = lines.fromValues(indexes, rows.first());
    line->id = id;
    return LineLookup::Found;
}

LineUpdate::LineUpdate(Database &database, LedgerTable table, const LineColumns &list)
    : m_database(database), m_table(table), m_columns(list)
{}

LineUpdate::~LineUpdate() = default;

// The statement is prepared on the first write and reused for later writes with the same columns.
// A failed prepare clears the query, so the next call tries again.
bool LineUpdate::write(const PurchaseLine &line, bool *found, QString *error)
{
    QVariantList values;
    if (!boundLineValues(line, m_table, m_columns, &values, error))
        return false;
    if (!m_query) {
        m_query.emplace(m_database.connection());
        if (!m_query->prepare(updateLineStatement(m_table, m_columns))) {
            *error = errorText(m_query->lastError());
            m_query.reset();
            return false;
        }
    }
    // The line's ID is appended after the column values and bound as the last positional value.
    // *found is false when no row was affected, meaning no row with that ID exists in the table.
    values << line.id;
    for (qsizetype i = 0; i < values.size(); ++i)
        m_query->bindValue(static_cast<int>(i), storableValue(values.at(i)));
    if (!m_query->exec()) {
        *error = errorText(m_query->lastError());
        return false;
    }
    *found = m_query->numRowsAffected() > 0;
    return true;
}

} // namespace cxycg
