#pragma once

#include "data/database.h"
#include "data/distinct_filter.h"
#include "data/schema.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

namespace cxycg {

// How a record set is opened: from an SQL text (read-only) or from a table name.
enum class SourceKind { Sql = 1, Table = 2 };

// Which part of a date and time a date write keeps.
enum class DatePart { Full = 0, DateOnly = 1, TimeOnly = 2 };

// One condition of a find or a filter. The value is always bound, never spliced into the SQL
// text, so a quote in a site's name neither breaks the condition nor changes its meaning. A text
// value is read by the column's type (a number from text, a date from text), as the field writer
// would store it.
struct Criterion {
    enum class Comparison { Equals, Contains, AtLeast, AtMost };

    QString column;
    Comparison comparison = Comparison::Equals;
    QVariant value;

    static Criterion equals(const QString &column, const QVariant &value);
    static Criterion contains(const QString &column, const QString &text);
    static Criterion atLeast(const QString &column, const QVariant &value);
    static Criterion atMost(const QString &column, const QVariant &value);
};

// Conditions that must all hold.
using Criteria = QList<Criterion>;

// A cursor over a table or the result of an SQL text, with a current row, moves, finds,
// filters, field reading and writing by the ledger's text conversions, and adding, saving and
// deleting rows. A table is walked in table order (ID order) a page at a time, so opening a table
// of a million lines to append one row or read its last one costs no more than for an empty
// table. Nothing throws: operations answer true or false and keep the reason in lastError().
//
// Changes made to the current row are only stored by save(); closing the record set, moving it or
// starting another row cancels them. Saves and deletes are the table's own statements
// (StoredTable), as every record's are; the stores work with their records' tables directly, and
// this cursor serves the field-by-field record access and its tests.
class RecordSet {
public:
    explicit RecordSet(Database *connection = nullptr);

    void setConnection(Database *connection);
    Database *connection() const { return m_database; }

    bool open(const QString &source, SourceKind kind, const QVariantList &values = {});
    bool openTable(const QString &table);
    bool openTable(LedgerTable table);
    bool openQuery(const QString &sql, const QVariantList &values = {});
    void close();
    bool isOpen() const { return m_open; }

    // The table a record set opened by name works on; empty for an SQL text.
    QString tableName() const;

    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrevious();
    bool move(int rows);
    bool isAfterLast() const { return m_state == State::AfterLast || isEmptyAndOpen(); }
    bool isBeforeFirst() const { return m_state == State::BeforeFirst || isEmptyAndOpen(); }

    // Rows that meet the filter; -1 when the record set is closed or the store failed.
    int recordCount();
    // The 0-based position of the current row, or -1 when there is none.
    int position();

    int fieldCount() const;
    QString fieldName(int index) const; // empty for an index out of range
    int fieldIndex(const QString &name) const;
    // The type code of the field, or 0 for an unknown field.
    int fieldType(const QString &name) const;
    int fieldType(int index) const;

    // The field reader: the current row's value as text, converted by the field's type.
    QString readField(const QString &name) const;
    QString readField(int index) const;

    // The field writer: stores the text into the current row converted by the field's type;
    // false for an unknown field or type. Whether the store accepts the value shows at save().
    bool writeField(const QString &name, const QString &text);
    bool writeField(int index, const QString &text);

    // Typed access. value() is invalid when there is no current row.
    QVariant value(const QString &name) const;
    QVariant value(int index) const;
    bool setValue(const QString &name, const QVariant &value);
    bool setValue(int index, const QVariant &value);
    bool writeDate(const QString &name, const QDateTime &value, DatePart part = DatePart::Full);

    // The current row's ID, or -1.
    qint64 currentId() const;

    bool addNew();
    bool save();
    void cancelChanges();
    bool hasPendingChanges() const { return m_adding || !m_changes.isEmpty(); }

    // Deletes the current row at once (the record set stays on the deleted row until it moves).
    bool deleteCurrent();
    // Deletes every row of the table the record set was opened on, then reads it again.
    bool deleteAll();

    // Finds, from the current row on (it included), the first row where the column equals the
    // value; on failure the record set is after its last row.
    bool find(const QString &column, const QVariant &value);
    // The same condition, from the row after the one the last find stopped at.
    bool findNext();

    // Restricts the rows to those meeting every criterion, then moves to the first one. An empty
    // list removes the filter.
    bool setFilter(const Criteria &criteria);
    bool clearFilter() { return setFilter({}); }

    QString lastError() const { return m_lastError; }

private:
    enum class State { BeforeFirst, OnRow, AfterLast };
    using Row = QList<QVariant>;

    bool isEmptyAndOpen() const;
    bool fail(const QString &error) const;
    bool requireOpen() const;
    bool requireTable() const;
    bool requireRow() const;
    const ColumnDefinition *column(int index) const;
    int resolve(const QString &name) const;

    bool runQuery(const QString &whereExtra, const QVariantList &extraValues,
                  const QString &orderAndLimit, QList<Row> *rows);
    Row convertRow(const QSqlQuery &query) const;
    bool fetchAfter(std::optional<qint64> id);
    bool seekOne(const QString &condition, const QVariantList &values, bool descending,
                 int offset = 0);
    void setCurrent(const Row &row);
    void dropAhead();
    void setAfterLast();
    bool reloadSqlSource();
    bool moveInMemory(qsizetype index);

    QString whereClause(const QString &extra) const;
    bool criterionSql(const Criterion &criterion, QString *sql, QVariantList *values) const;
    QVariant boundValueFor(const ColumnDefinition &column, const QVariant &value) const;
    bool rowMatches(const Row &row, int column, const QVariant &value) const;
    bool validateChanges() const;

    Database *m_database = nullptr;
    bool m_open = false;
    SourceKind m_kind = SourceKind::Table;
    TableDefinition m_definition;
    QString m_sql;
    QVariantList m_sqlValues;

    QString m_filterSql;
    QVariantList m_filterValues;

    State m_state = State::BeforeFirst;
    Row m_current;
    bool m_currentDeleted = false;
    QList<Row> m_ahead; // rows following the current one, fetched with it
    // The page in m_ahead came back short: the store had no rows after it when it was read.
    bool m_aheadReachesEnd = false;
    QList<Row> m_rows;      // every row of an SQL text
    qsizetype m_index = -1; // current index into m_rows
    int m_countCache = -1;

    bool m_adding = false;
    QMap<int, QVariant> m_changes;

    std::optional<QPair<int, QVariant>> m_lastFind;

    mutable QString m_lastError;
};

// Opens a listing on a connection of its own. On failure the message is "数据库连接失败!" or
// "查询失败!" directly followed by the store's error text, for the caller to show.
bool connectAndOpen(Database &connection, RecordSet &records, const DatabaseConfig &config,
                    const QString &source, SourceKind kind, QString *message);
void closeAndDisconnect(Database &connection, RecordSet &records);

} // namespace cxycg
