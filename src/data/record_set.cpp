/*
 * Gives a cursor over either a stored table or the result of an SQL text, and lets a table's
 * current row be edited, saved or deleted. A table is walked in ID order: pages of rows after the
 * current ID are fetched into a look-ahead buffer, and backward or long moves seek one row by ID
 * with an offset. A query is run once and all its rows are kept in memory, so it moves by index.
 * Edits are held by column index until save() checks them and writes them through StoredTable. A
 * filter built from Criteria is added to every fetch, count and position. Any move drops pending
 * edits.
 */
#include "data/record_set.h"

#include "data/record_table.h"
#include "data/stored_values.h"
#include "data/text_forms.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <limits>

namespace cxycg {
namespace {

// Rows fetched with the current one. A table is often opened only to append a row or to read
// its first or last one, so the first fetch is small; a walk then goes on in larger pages.
constexpr int firstPageSize = 16;
// Later fetches ask for this many rows after the current ID. A walk of 1000 rows takes five
// queries: 16 rows, then 256, 256 and 256, then a short 216 that marks the end, so no further
// query is made.
constexpr int pageSize = 256;

// Text and Memo are handled alike: setValue() stores an empty text as NULL, and an Equals
// criterion with an empty text matches both NULL and ''.
bool isText(FieldType type)
{
    return type == FieldType::Text || type == FieldType::Memo;
}

// The value a column holds, in one form per type whatever the backend gave back.
QVariant canonicalValue(FieldType type, const QVariant &stored)
{
    // A NULL stays an invalid QVariant for every type, so readField() gives an empty text for it
    // rather than "0" or "假".
    if (stored.isNull())
        return {};
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Long:
    case FieldType::BigInt:
        return stored.toLongLong();
    case FieldType::Single:
        // Single values are rounded through float, as valueFromText() rounds them, so rowMatches()
        // compares both sides at the same precision.
        return static_cast<double>(stored.toFloat());
    case FieldType::Double:
        return stored.toDouble();
    case FieldType::YesNo:
        return stored.toBool();
    case FieldType::Date:
        return SqlDialect::dateFromStored(stored);
    case FieldType::Text:
    case FieldType::Memo:
        return stored.toString();
    }
    // Reached only for a type value outside the listed cases; the stored value is then passed on
    // unchanged.
    return stored;
}

// What the field writer stores for a text typed into a field of the type.
QVariant valueFromText(FieldType type, const QString &text)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Long:
    case FieldType::BigInt:
        // Truncates toward zero, so a typed 12.7 becomes 12 and -3.9 becomes -3. The result is
        // still a double.
        return std::trunc(numberFromText(text)); // range is checked when the row is saved
    case FieldType::Single:
        return static_cast<double>(static_cast<float>(numberFromText(text)));
    case FieldType::Double:
        return numberFromText(text);
    case FieldType::YesNo:
        // Only the exact text "真" is true; "假", an empty text and any other text are false.
        return text == QStringLiteral("真");
    case FieldType::Date:
        return dateFromText(text);
    case FieldType::Text:
    case FieldType::Memo:
        // An empty text becomes NULL, so clearing a field stores NULL rather than ''.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    return {};
}

// The inverse of valueFromText() for display. YesNo gives "真"/"假", so the text read back from a
// field parses to the same value.
QString textFromValue(FieldType type, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Long:
    case FieldType::BigInt:
        return QString::number(value.toLongLong());
    case FieldType::Single:
        return singleNumberText(value.toFloat());
    case FieldType::Double:
        return plainNumberText(value.toDouble());
    case FieldType::YesNo:
        return value.toBool() ? QStringLiteral("真") : QStringLiteral("假");
    case FieldType::Date:
        return dateText(value.toDateTime());
    case FieldType::Text:
    case FieldType::Memo:
        return value.toString();
    }
    return {};
}

// A value for a column given as text (what the user typed) or already typed.
QVariant typedValue(FieldType type, const QVariant &value)
{
    // Only a QString is parsed as typed text. A value of any other type is converted by
    // canonicalValue(); for example an int 5 for a Double column becomes 5.0.
    if (value.typeId() == QMetaType::QString)
        return valueFromText(type, value.toString());
    return canonicalValue(type, value);
}

} // namespace

Criterion Criterion::equals(const QString &column, const QVariant &value)
{
    return {column, Comparison::Equals, value};
}

// The text is kept as given; criterionSql() treats an empty text as no condition.
Criterion Criterion::contains(const QString &column, const QString &text)
{
    return {column, Comparison::Contains, text};
}

Criterion Criterion::atLeast(const QString &column, const QVariant &value)
{
    return {column, Comparison::AtLeast, value};
}

Criterion Criterion::atMost(const QString &column, const QVariant &value)
{
    return {column, Comparison::AtMost, value};
}

// Only keeps the pointer; nothing is opened until open() or openTable().
RecordSet::RecordSet(Database *connection) : m_database(connection) {}

// Closes first, so no rows, filter or pending edits fetched over the old connection stay.
void RecordSet::setConnection(Database *connection)
{
    close();
    m_database = connection;
}

// The bound values are used only by an SQL source; a table is opened by its name.
bool RecordSet::open(const QString &source, SourceKind kind, const QVariantList &values)
{
    return kind == SourceKind::Table ? openTable(source) : openQuery(source, values);
}

bool RecordSet::openTable(LedgerTable table)
{
    return openTable(cxycg::tableName(table));
}

// Copies the table's definition, so the record set keeps its own column list. An empty table still
// counts as opened: moveFirst() fails with the state AfterLast, and that also caches a count of 0.
bool RecordSet::openTable(const QString &table)
{
    close();
    if (!m_database || !m_database->isOpen())
        return fail(QStringLiteral("数据库未连接"));
    const TableDefinition *definition = m_database->tableDefinition(table);
    if (!definition)
        return fail(QStringLiteral("找不到数据表“%1”").arg(table));
    m_definition = *definition;
    m_kind = SourceKind::Table;
    m_open = true;
    return moveFirst() || m_state == State::AfterLast;
}

// The query is run before m_open is set, so a failing text leaves the record set closed. On
// success it stands on row 0, or after the last row when there are none.
bool RecordSet::openQuery(const QString &sql, const QVariantList &values)
{
    close();
    if (!m_database || !m_database->isOpen())
        return fail(QStringLiteral("数据库未连接"));
    m_kind = SourceKind::Sql;
    m_sql = sql;
    m_sqlValues = values;
    if (!reloadSqlSource())
        return false;
    m_open = true;
    moveInMemory(0);
    return true;
}

// Runs the SQL text (inside the filter when there is one) and keeps every row it gives.
bool RecordSet::reloadSqlSource()
{
    QString sql = m_sql;
    QVariantList values = m_sqlValues;
    if (!m_filterSql.isEmpty()) {
        // The filter wraps the query as a subquery. The query's own values come first, then the
        // filter's, matching the order of the ? marks: "SELECT * FROM (SELECT … WHERE a = ?) AS
        // source WHERE "b" = ?" binds [a, b].
        sql = QStringLiteral("SELECT * FROM (%1) AS source WHERE %2").arg(m_sql, m_filterSql);
        values += m_filterValues;
    }
    QSqlQuery query(m_database->connection());
    query.setForwardOnly(true);
    if (!run(query, sql, values))
        return fail(errorText(query.lastError()));
    const QSqlRecord record = query.record();
    // The columns come from the result, with types the dialect reads off the query; they carry no
    // table name, so tableName() stays empty.
    m_definition = TableDefinition{};
    for (int i = 0; i < record.count(); ++i) {
        m_definition.columns.append(
            {record.fieldName(i), m_database->dialect().resultColumnType(query, i)});
    }
    m_rows.clear();
    // Every row is held in memory; queries are not paged.
    while (query.next())
        m_rows.append(convertRow(query));
    return true;
}

// Resets everything to a closed state, including the filter, the last find and pending edits.
void RecordSet::close()
{
    m_open = false;
    m_definition = TableDefinition{};
    m_sql.clear();
    m_sqlValues.clear();
    m_filterSql.clear();
    m_filterValues.clear();
    m_state = State::BeforeFirst;
    m_current.clear();
    m_currentDeleted = false;
    dropAhead();
    m_rows.clear();
    m_index = -1;
    m_countCache = -1;
    m_lastFind.reset();
    cancelChanges();
}

QString RecordSet::tableName() const
{
    return m_kind == SourceKind::Table ? m_definition.name : QString();
}

// For a table this is true only once a first fetch found nothing or a count returned 0. While the
// count cache is -1 (unknown) it answers false.
bool RecordSet::isEmptyAndOpen() const
{
    if (!m_open || m_state == State::OnRow)
        return false;
    return m_kind == SourceKind::Sql ? m_rows.isEmpty() : m_countCache == 0;
}

// Records the error and returns false, so callers can write "return fail(...)". It is const so
// read-only methods can report errors too.
bool RecordSet::fail(const QString &error) const
{
    m_lastError = error;
    return false;
}

bool RecordSet::requireOpen() const
{
    return m_open || fail(QStringLiteral("记录集未打开"));
}

bool RecordSet::requireTable() const
{
    if (!requireOpen())
        return false;
    return m_kind == SourceKind::Table || fail(QStringLiteral("查询结果是只读的"));
}

// While adding, the new row counts as the current one. A deleted current row does not count.
bool RecordSet::requireRow() const
{
    if (!requireOpen())
        return false;
    if (m_adding)
        return true;
    if (m_state != State::OnRow || m_currentDeleted)
        return fail(QStringLiteral("当前没有记录"));
    return true;
}

const ColumnDefinition *RecordSet::column(int index) const
{
    if (index < 0 || index >= m_definition.columns.size())
        return nullptr;
    return &m_definition.columns.at(index);
}

// Returns -1 for an unknown name after recording the error; callers pass the -1 on, and their own
// range checks then fail.
int RecordSet::resolve(const QString &name) const
{
    const int index = m_definition.columnIndex(name);
    if (index < 0)
        fail(QStringLiteral("找不到字段“%1”").arg(name));
    return index;
}

// Rows keep the values as the store gave them; a value is converted when it is read, so a walk
// pays only for the fields it reads.
RecordSet::Row RecordSet::convertRow(const QSqlQuery &query) const
{
    Row row;
    row.reserve(m_definition.columns.size());
    for (int i = 0; i < m_definition.columns.size(); ++i)
        row.append(query.value(i));
    return row;
}

// Joins the filter and the extra condition with AND and adds a leading space. Filter "Site" = ?
// and extra "ID" > ? give " WHERE "Site" = ? AND "ID" > ?". Values must follow the same order:
// filter values first.
QString RecordSet::whereClause(const QString &extra) const
{
    QStringList parts;
    if (!m_filterSql.isEmpty())
        parts << m_filterSql;
    if (!extra.isEmpty())
        parts << extra;
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(u" AND ");
}

// Fetches rows of the table that meet the filter and the extra condition, in the order given.
bool RecordSet::runQuery(const QString &whereExtra, const QVariantList &extraValues,
                         const QString &orderAndLimit, QList<Row> *rows)
{
    // The columns are listed by name in the definition's order, so convertRow() can read each row
    // by position.
    QStringList columns;
    for (const ColumnDefinition &column : std::as_const(m_definition.columns))
        columns << SqlDialect::quoted(column.name);
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3 %4")
                            .arg(columns.join(u", "), SqlDialect::quoted(m_definition.name),
                                 whereClause(whereExtra), orderAndLimit);
    QSqlQuery query(m_database->connection());
    query.setForwardOnly(true);
    if (!run(query, sql, m_filterValues + extraValues))
        return fail(errorText(query.lastError()));
    rows->clear();
    while (query.next())
        rows->append(convertRow(query));
    return true;
}

void RecordSet::setCurrent(const Row &row)
{
    m_state = State::OnRow;
    m_current = row;
    m_currentDeleted = false;
}

void RecordSet::dropAhead()
{
    m_ahead.clear();
    m_aheadReachesEnd = false;
}

void RecordSet::setAfterLast()
{
    m_state = State::AfterLast;
    m_current.clear();
    m_currentDeleted = false;
    dropAhead();
}

// Moves to the first row after the given ID (the first row of all without one), fetching a page
// of the rows that follow it.
bool RecordSet::fetchAfter(std::optional<qint64> id)
{
    // Keyset paging: the next page is the rows with an ID above the current one. On a query
    // failure it returns false and the position is unchanged.
    QList<Row> rows;
    const QString condition = id ? QStringLiteral("\"ID\" > ?") : QString();
    const QVariantList values = id ? QVariantList{*id} : QVariantList{};
    const int limit = id ? pageSize : firstPageSize;
    if (!runQuery(condition, values, QStringLiteral("ORDER BY \"ID\" LIMIT %1").arg(limit),
                  &rows)) {
        return false;
    }
    if (rows.isEmpty()) {
        setAfterLast();
        return false;
    }
    setCurrent(rows.takeFirst());
    m_ahead = rows;
    // A page shorter than the limit ends the table. With limit 256, 100 rows give 99 ahead and 99
    // + 1 < 256, so later moveNext() calls stop without a query. A full 256-row page leaves 255
    // ahead and 255 + 1 is not < 256, so one more fetch is made, even though it may come back
    // empty.
    m_aheadReachesEnd = rows.size() + 1 < limit;
    return true;
}

// Moves to the row that meets the condition, first in ID order (or last, descending), skipping
// offset rows; after the last row when there is none.
bool RecordSet::seekOne(const QString &condition, const QVariantList &values, bool descending,
                        int offset)
{
    // Fetches a single row, so the look-ahead is dropped. The next moveNext() fetches a fresh page
    // after it. move(3) from ID 10 asks for IDs above 10, ascending, with offset 2: the third row
    // after.
    QList<Row> rows;
    const QString order = QStringLiteral("ORDER BY \"ID\" %1 LIMIT 1 OFFSET %2")
                              .arg(QLatin1String(descending ? "DESC" : "ASC"))
                              .arg(offset);
    if (!runQuery(condition, values, order, &rows))
        return false;
    dropAhead();
    if (rows.isEmpty()) {
        setAfterLast();
        return false;
    }
    setCurrent(rows.first());
    return true;
}

// Clamps out-of-range indexes. Below 0 gives BeforeFirst and index -1; at or past the end gives
// AfterLast and m_index = size, which movePrevious() and move() then step back from.
bool RecordSet::moveInMemory(qsizetype index)
{
    dropAhead();
    if (index < 0) {
        m_index = -1;
        m_state = State::BeforeFirst;
        m_current.clear();
        return false;
    }
    if (index >= m_rows.size()) {
        m_index = m_rows.size();
        setAfterLast();
        return false;
    }
    m_index = index;
    setCurrent(m_rows.at(index));
    return true;
}

bool RecordSet::moveFirst()
{
    if (!requireOpen())
        return false;
    cancelChanges();
    if (m_kind == SourceKind::Sql)
        return moveInMemory(0);
    // Only reaching AfterLast, not a failed query, proves the filtered table is empty and sets the
    // count cache to 0.
    const bool moved = fetchAfter(std::nullopt);
    if (!moved && m_state == State::AfterLast)
        m_countCache = 0;
    return moved;
}

bool RecordSet::moveLast()
{
    if (!requireOpen())
        return false;
    cancelChanges();
    if (m_kind == SourceKind::Sql)
        return moveInMemory(m_rows.size() - 1);
    return seekOne(QString(), {}, true);
}

bool RecordSet::moveNext()
{
    if (!requireOpen())
        return false;
    cancelChanges();
    if (m_state == State::AfterLast)
        return fail(QStringLiteral("已经在最后一条记录之后"));
    if (m_kind == SourceKind::Sql)
        return moveInMemory(m_index + 1);
    if (m_state == State::BeforeFirst)
        return moveFirst();
    if (!m_ahead.isEmpty()) {
        setCurrent(m_ahead.takeFirst());
        return true;
    }
    // Past a short page there is nothing to fetch: asking again would make the store walk the
    // rest of the index for rows that are not there (all of a site's later lines, for one of
    // its months). A row this record set saved since has dropped the page, so it is fetched.
    if (m_aheadReachesEnd) {
        setAfterLast();
        return false;
    }
    // currentId() ignores the deleted flag, so after deleteCurrent() the deleted row's ID still
    // anchors the next fetch.
    return fetchAfter(currentId());
}

bool RecordSet::movePrevious()
{
    if (!requireOpen())
        return false;
    cancelChanges();
    if (m_state == State::BeforeFirst)
        return fail(QStringLiteral("已经在第一条记录之前"));
    if (m_kind == SourceKind::Sql)
        return moveInMemory(m_state == State::AfterLast ? m_rows.size() - 1 : m_index - 1);
    if (m_state == State::AfterLast)
        return moveLast();
    const qint64 id = currentId();
    // Seeks the nearest lower ID. When none exists, seekOne() leaves AfterLast, which is turned
    // into BeforeFirst because the walk went off the front. A failed query leaves the position as
    // it was.
    if (!seekOne(QStringLiteral("\"ID\" < ?"), {id}, true)) {
        if (m_state == State::AfterLast) {
            m_state = State::BeforeFirst;
        }
        return false;
    }
    return true;
}

bool RecordSet::move(int rows)
{
    if (!requireOpen())
        return false;
    // A zero move only checks for a current row. It returns before cancelChanges(), so pending
    // edits survive.
    if (rows == 0)
        return requireRow();
    cancelChanges();
    if (m_kind == SourceKind::Sql) {
        // From BeforeFirst m_index is -1, so move(1) lands on index 0.
        const qsizetype from = m_state == State::AfterLast ? m_rows.size() : m_index;
        return moveInMemory(from + rows);
    }
    if (rows > 0) {
        if (m_state == State::AfterLast)
            return fail(QStringLiteral("已经在最后一条记录之后"));
        if (m_state == State::BeforeFirst)
            return seekOne(QString(), {}, false, rows - 1);
        // Stays within the look-ahead when it can. With 5 rows ahead, move(3) makes the third one
        // current and leaves 2 ahead.
        if (rows <= m_ahead.size()) {
            setCurrent(m_ahead.at(rows - 1));
            m_ahead.remove(0, rows);
            return true;
        }
        return seekOne(QStringLiteral("\"ID\" > ?"), {currentId()}, false, rows - 1);
    }
    if (m_state == State::BeforeFirst)
        return fail(QStringLiteral("已经在第一条记录之前"));
    if (m_state == State::AfterLast)
        return seekOne(QString(), {}, true, -rows - 1);
    if (!seekOne(QStringLiteral("\"ID\" < ?"), {currentId()}, true, -rows - 1)) {
        if (m_state == State::AfterLast)
            m_state = State::BeforeFirst;
        return false;
    }
    return true;
}

int RecordSet::recordCount()
{
    if (!requireOpen())
        return -1;
    if (m_kind == SourceKind::Sql)
        return static_cast<int>(m_rows.size());
    // The count is cached until a save, a delete or a new filter resets it to -1.
    if (m_countCache >= 0)
        return m_countCache;
    const QVariant count =
        m_database->scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                               .arg(SqlDialect::quoted(m_definition.name), whereClause(QString())),
                           m_filterValues);
    if (!count.isValid()) {
        fail(m_database->lastError());
        return -1;
    }
    m_countCache = count.toInt();
    return m_countCache;
}

int RecordSet::position()
{
    if (!m_open || m_state != State::OnRow)
        return -1;
    if (m_kind == SourceKind::Sql)
        return static_cast<int>(m_index);
    // The position is the number of filtered rows with a smaller ID, zero-based. With IDs 3, 7 and
    // 9 and the current row 9, it is 2. It runs a query on every call.
    const QVariant before = m_database->scalar(
        QStringLiteral("SELECT COUNT(*) FROM %1%2")
            .arg(SqlDialect::quoted(m_definition.name), whereClause(QStringLiteral("\"ID\" < ?"))),
        m_filterValues + QVariantList{currentId()});
    if (!before.isValid()) {
        fail(m_database->lastError());
        return -1;
    }
    return before.toInt();
}

int RecordSet::fieldCount() const
{
    return static_cast<int>(m_definition.columns.size());
}

QString RecordSet::fieldName(int index) const
{
    const ColumnDefinition *definition = column(index);
    return definition ? definition->name : QString();
}

int RecordSet::fieldIndex(const QString &name) const
{
    return m_definition.columnIndex(name);
}

int RecordSet::fieldType(const QString &name) const
{
    return fieldType(fieldIndex(name));
}

int RecordSet::fieldType(int index) const
{
    const ColumnDefinition *definition = column(index);
    return definition ? static_cast<int>(definition->type) : 0;
}

qint64 RecordSet::currentId() const
{
    // Gives -1 for a query and off a row. For a table it reads the first column as the ID.
    if (m_state != State::OnRow || m_kind != SourceKind::Table || m_current.isEmpty())
        return -1;
    return m_current.first().toLongLong();
}

QVariant RecordSet::value(const QString &name) const
{
    return value(resolve(name));
}

QVariant RecordSet::value(int index) const
{
    if (!column(index)) {
        fail(QStringLiteral("字段序号 %1 超出范围").arg(index));
        return {};
    }
    // A pending edit wins, also while adding. It is returned as setValue() typed it. While adding,
    // columns not yet set read as null.
    if (m_changes.contains(index))
        return m_changes.value(index);
    if (m_adding || m_state != State::OnRow || m_currentDeleted)
        return {};
    return canonicalValue(m_definition.columns.at(index).type, m_current.at(index));
}

QString RecordSet::readField(const QString &name) const
{
    return readField(resolve(name));
}

QString RecordSet::readField(int index) const
{
    const ColumnDefinition *definition = column(index);
    if (!definition)
        return {};
    return textFromValue(definition->type, value(index));
}

bool RecordSet::writeField(const QString &name, const QString &text)
{
    return writeField(resolve(name), text);
}

bool RecordSet::writeField(int index, const QString &text)
{
    const ColumnDefinition *definition = column(index);
    if (!definition)
        return fail(QStringLiteral("字段序号 %1 超出范围").arg(index));
    // The text is parsed for the column's type, so "12.7" in a Long column is held as 12. An
    // unparsable value is only caught by save().
    return setValue(index, valueFromText(definition->type, text));
}

bool RecordSet::setValue(const QString &name, const QVariant &value)
{
    return setValue(resolve(name), value);
}

bool RecordSet::setValue(int index, const QVariant &value)
{
    const ColumnDefinition *definition = column(index);
    if (!definition)
        return fail(QStringLiteral("字段序号 %1 超出范围").arg(index));
    // The checks run in order: column range, table source, current row, then the database-numbered
    // column that may not be written.
    if (!requireTable() || !requireRow())
        return false;
    if (definition->autoNumber)
        return fail(QStringLiteral("字段“%1”由数据库编号，不能写入").arg(definition->name));
    QVariant typed = typedValue(definition->type, value);
    if (isText(definition->type) && typed.toString().isEmpty())
        typed = QVariant();
    // Edits are keyed by column index, so setting a column twice keeps only the last value.
    m_changes.insert(index, typed);
    return true;
}

bool RecordSet::writeDate(const QString &name, const QDateTime &value, DatePart part)
{
    QDateTime kept = value;
    // DateOnly keeps midnight. TimeOnly keeps the time on the fixed base day, so two such values
    // compare by their time alone.
    if (part == DatePart::DateOnly)
        kept = QDateTime(value.date(), QTime(0, 0));
    else if (part == DatePart::TimeOnly)
        kept = QDateTime(QDate(1899, 12, 30), value.time()); // the day before every date
    return setValue(name, kept);
}

bool RecordSet::addNew()
{
    if (!requireTable())
        return false;
    // The current row stays as it was; save() inserts a new row from the values set since.
    cancelChanges();
    m_adding = true;
    return true;
}

void RecordSet::cancelChanges()
{
    m_adding = false;
    m_changes.clear();
}

bool RecordSet::validateChanges() const
{
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it) {
        // Each change is checked against its column's limits; the first refusal stops the check,
        // and nothing is written.
        const QString refusal = storedValueRefusal(m_definition.columns.at(it.key()), it.value());
        if (!refusal.isEmpty())
            return fail(refusal);
    }
    return true;
}

bool RecordSet::save()
{
    if (!requireTable())
        return false;
    // With nothing set, nothing is written and true is returned, also after addNew(), so no empty
    // row is inserted.
    if (!hasPendingChanges())
        return true;
    if (!m_adding && !requireRow())
        return false;
    if (!validateChanges())
        return false;

    // The row is written through the table's statements, as every record is.
    const SqlDialect &dialect = m_database->dialect();
    const StoredTable stored(m_definition.name, m_definition.columns);
    QList<int> columns;
    QVariantList values;
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it) {
        columns << it.key();
        values << dialect.boundValue(m_definition.columns.at(it.key()).type, it.value());
    }
    QString error;
    qint64 id = -1;
    if (m_adding) {
        if (!stored.insert(*m_database, columns, values, &id, &error))
            return fail(error);
    } else {
        id = currentId();
        switch (stored.update(*m_database, columns, values, id, &error)) {
        case RecordLookup::Found:
            break;
        case RecordLookup::Missing:
            // The row this record set stands on is gone from the store.
            return fail(QStringLiteral("这条记录已被删除"));
        case RecordLookup::Failed:
            return fail(error);
        }
    }
    cancelChanges();
    m_countCache = -1;
    // The saved row becomes the current one, read back as the store keeps it.
    QList<Row> rows;
    const QString savedFilter = m_filterSql;
    const QVariantList savedValues = m_filterValues;
    // The filter is lifted for the read-back, so a saved row that no longer meets it, or a new row
    // outside it, still becomes the current one. The filter is put back afterwards.
    m_filterSql.clear();
    m_filterValues.clear();
    const bool reread = runQuery(QStringLiteral("\"ID\" = ?"), {id}, QString(), &rows);
    m_filterSql = savedFilter;
    m_filterValues = savedValues;
    // On this path an updated row keeps the values it had before the save as the current row.
    if (!reread || rows.isEmpty())
        return true; // stored; only reading it back failed
    setCurrent(rows.first());
    // Dropping the page also clears m_aheadReachesEnd, so a later moveNext() queries again and can
    // find a row added past the old end.
    dropAhead();
    return true;
}

bool RecordSet::deleteCurrent()
{
    if (!requireTable())
        return false;
    // Cancelling first also ends adding, so a real current row is needed. A Missing result counts
    // as deleted.
    cancelChanges();
    if (!requireRow())
        return false;
    QString error;
    if (StoredTable(m_definition.name, m_definition.columns)
            .remove(*m_database, currentId(), &error) == RecordLookup::Failed) {
        return fail(error);
    }
    // The row stays current but marked deleted: value() reads null, edits are refused, and moves
    // continue from its ID.
    m_currentDeleted = true;
    m_countCache = -1;
    return true;
}

bool RecordSet::deleteAll()
{
    if (!requireTable())
        return false;
    cancelChanges();
    // The statement has no WHERE clause, so it removes every row of the table, whatever the
    // filter.
    if (!m_database->execute(
            QStringLiteral("DELETE FROM %1").arg(SqlDialect::quoted(m_definition.name)))) {
        return fail(m_database->lastError());
    }
    m_countCache = -1;
    moveFirst();
    return true;
}

QVariant RecordSet::boundValueFor(const ColumnDefinition &column, const QVariant &value) const
{
    // Types the value as setValue() does, then puts it in the form the dialect binds for the
    // column type.
    return m_database->dialect().boundValue(column.type, typedValue(column.type, value));
}

bool RecordSet::criterionSql(const Criterion &criterion, QString *sql, QVariantList *values) const
{
    const int index = resolve(criterion.column);
    if (index < 0)
        return false;
    const ColumnDefinition &definition = m_definition.columns.at(index);
    const QString name = SqlDialect::quoted(definition.name);
    switch (criterion.comparison) {
    case Criterion::Comparison::Contains:
        // Nothing to look for filters nothing, also the rows where the column is empty.
        if (criterion.value.toString().isEmpty()) {
            *sql = QStringLiteral("1 = 1");
            return true;
        }
        *sql = m_database->dialect().containsCondition(name);
        *values << criterion.value.toString();
        return true;
    case Criterion::Comparison::Equals:
        // An empty text must match both NULL and ''. It binds no value, so nothing is added to
        // *values.
        if (isText(definition.type) && criterion.value.toString().isEmpty()) {
            *sql = QStringLiteral("(%1 IS NULL OR %1 = '')").arg(name);
            return true;
        }
        *sql = name + QStringLiteral(" = ?");
        break;
    case Criterion::Comparison::AtLeast:
        *sql = name + QStringLiteral(" >= ?");
        break;
    case Criterion::Comparison::AtMost:
        *sql = name + QStringLiteral(" <= ?");
        break;
    }
    *values << boundValueFor(definition, criterion.value);
    return true;
}

bool RecordSet::setFilter(const Criteria &criteria)
{
    if (!requireOpen())
        return false;
    QStringList parts;
    QVariantList values;
    // If one criterion fails, the old filter stays in force, because the members are set only
    // after the loop. An empty list clears the filter.
    for (const Criterion &criterion : criteria) {
        QString part;
        if (!criterionSql(criterion, &part, &values))
            return false;
        parts << part;
    }
    m_filterSql = parts.join(u" AND ");
    m_filterValues = values;
    m_countCache = -1;
    m_lastFind.reset();
    // A query is run again under the new filter; a table simply refetches from its first row.
    if (m_kind == SourceKind::Sql && !reloadSqlSource())
        return false;
    moveFirst();
    return true;
}

bool RecordSet::rowMatches(const Row &row, int column, const QVariant &value) const
{
    const FieldType type = m_definition.columns.at(column).type;
    const QVariant wanted = typedValue(type, value);
    const QVariant stored = canonicalValue(type, row.at(column));
    // Texts compare as texts, so NULL and an empty text match each other.
    if (isText(type))
        return stored.toString() == wanted.toString();
    if (stored.isNull() || wanted.isNull())
        return stored.isNull() && wanted.isNull();
    if (type == FieldType::Date)
        return stored.toDateTime() == wanted.toDateTime();
    if (type == FieldType::YesNo)
        return stored.toBool() == wanted.toBool();
    // Numbers compare as doubles, so a typed "5" matches a stored 5.
    return stored.toDouble() == wanted.toDouble();
}

bool RecordSet::find(const QString &columnName, const QVariant &value)
{
    if (!requireOpen())
        return false;
    const int index = resolve(columnName);
    if (index < 0)
        return false;
    if (m_state == State::AfterLast)
        return fail(QStringLiteral("已经在最后一条记录之后"));
    cancelChanges();
    m_lastFind = qMakePair(index, value);
    if (m_kind == SourceKind::Sql) {
        // Searches from the current row inclusive, or from the start when before the first row.
        // With no match it ends after the last row.
        for (qsizetype i = qMax<qsizetype>(m_index, 0); i < m_rows.size(); ++i) {
            if (rowMatches(m_rows.at(i), index, value))
                return moveInMemory(i);
        }
        moveInMemory(m_rows.size());
        return false;
    }
    QString condition;
    QVariantList values;
    if (!criterionSql(Criterion::equals(columnName, value), &condition, &values))
        return false;
    // From a current row the search includes that row; from BeforeFirst it covers the whole
    // filtered table. With no match, seekOne() leaves AfterLast.
    if (m_state == State::OnRow) {
        condition += QStringLiteral(" AND \"ID\" >= ?");
        values << currentId();
    }
    return seekOne(condition, values, false);
}

bool RecordSet::findNext()
{
    if (!requireOpen())
        return false;
    if (!m_lastFind)
        return fail(QStringLiteral("没有可以继续的查找"));
    if (m_state == State::AfterLast)
        return fail(QStringLiteral("已经在最后一条记录之后"));
    const auto [index, value] = *m_lastFind;
    // Steps past the current match first, because find() includes its starting row. If that step
    // runs off the end, false is returned.
    if (m_state == State::OnRow && !move(1))
        return false;
    return find(fieldName(index), value);
}

bool connectAndOpen(Database &connection, RecordSet &records, const DatabaseConfig &config,
                    const QString &source, SourceKind kind, QString *message)
{
    // The record set is attached before the connection is opened; setConnection() closes whatever
    // it held. The message is the failure text followed by the error.
    records.setConnection(&connection);
    if (!connection.open(config)) {
        *message = QStringLiteral("数据库连接失败!") + connection.lastError();
        return false;
    }
    if (!records.open(source, kind)) {
        *message = QStringLiteral("查询失败!") + records.lastError();
        return false;
    }
    return true;
}

void closeAndDisconnect(Database &connection, RecordSet &records)
{
    // The record set is closed first, then the connection.
    records.close();
    connection.close();
}

} // namespace cxycg
