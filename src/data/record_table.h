#pragma once

#include "data/schema.h"

#include <QDateTime>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <type_traits>

// The one way a stored record reaches the database. Each record struct has one column table:
// per column its stored name, its kind and how the struct's member is bound and read back. The
// table's schema, its SELECT, INSERT, UPDATE and DELETE statements and the checks before a write
// are all built from that table, so a column is named once and every statement agrees with the
// schema. Columns are addressed by their position in the table; each record gives its positions
// an enum.
namespace cxycg {

class Database;

enum class RecordLookup { Found, Missing, Failed };

// A condition of a read or a delete: the column holds exactly the value, or a value from it on,
// or one before it. The value is bound, never part of the statement's text.
struct ColumnCondition {
    enum class Comparison { Equals, AtLeast, Before };

    int column;
    QVariant value;
    Comparison comparison = Comparison::Equals;
};
using ColumnConditions = QList<ColumnCondition>;

// Why the value cannot go into the column, or an empty text: a text longer than a Text column
// holds, a number outside what an integer column holds. The stores would keep either whole or
// fail in their own words, so the check comes before the write.
QString storedValueRefusal(const ColumnDefinition &column, const QVariant &value);

// The untyped half of a record table: the table's name and column definitions, the statements
// built from them, and running those statements with rows as lists of values in column order.
// The first column is the row's key: the "ID" of the ledger's tables.
class StoredTable {
public:
    StoredTable(QString name, QList<ColumnDefinition> columns);

    const TableDefinition &definition() const { return m_definition; }
    const QString &name() const { return m_definition.name; }
    int columnCount() const { return static_cast<int>(m_definition.columns.size()); }
    const ColumnDefinition &column(int column) const { return m_definition.columns.at(column); }
    QString columnName(int column) const { return m_definition.columns.at(column).name; }
    // The columns' names quoted and joined by ", ", as a statement lists them.
    QString columnList(const QList<int> &columns) const;
    // Every column but the key, in stored order.
    const QList<int> &valueColumns() const { return m_valueColumns; }
    const QList<int> &allColumns() const { return m_allColumns; }

    // "SELECT columns FROM table" (a condition and an order are the caller's to append),
    // "INSERT INTO table (columns) VALUES (?, …)", "UPDATE table SET column = ?, … WHERE key = ?"
    // and "DELETE FROM table WHERE key = ?".
    QString selectStatement(const QList<int> &columns) const;
    QString insertStatement(const QList<int> &columns) const;
    QString updateStatement(const QList<int> &columns) const;
    QString deleteStatement() const;
    // " WHERE a = ? AND b >= ?" for the conditions, their values appended to *values; empty for
    // none.
    QString whereClause(const ColumnConditions &conditions, QVariantList *values) const;

    // The rows meeting the conditions in key order, their columns in the order asked for;
    // limit < 0 for all of them. False when the store failed (*error says why).
    bool select(Database &database, const QList<int> &columns, const ColumnConditions &conditions,
                QList<QVariantList> *rows, QString *error, int limit = -1) const;
    // The same rows handed one at a time to row(), the query standing on each, for a reader
    // that makes its own records of them without a list of values in between.
    bool selectEach(Database &database, const QList<int> &columns,
                    const ColumnConditions &conditions,
                    const std::function<void(const QSqlQuery &)> &row, QString *error,
                    int limit = -1) const;
    // Inserts the values into the columns and answers the key the store gave the row.
    bool insert(Database &database, const QList<int> &columns, const QVariantList &values,
                qint64 *key, QString *error) const;
    // Overwrites the columns of the row with the key; Missing when there is none.
    RecordLookup update(Database &database, const QList<int> &columns, const QVariantList &values,
                        const QVariant &key, QString *error) const;
    RecordLookup remove(Database &database, const QVariant &key, QString *error) const;
    // Deletes the first row in key order that meets the conditions; Missing when none does.
    RecordLookup removeFirst(Database &database, const ColumnConditions &conditions,
                             QString *error) const;

private:
    TableDefinition m_definition;
    QList<int> m_valueColumns;
    QList<int> m_allColumns;
};

// A record struct's column table: the stored table, and per column how the record's member is
// bound and read back.
template <typename Record> class RecordTable {
public:
    struct Column {
        ColumnDefinition definition;
        std::function<QVariant(const Record &)> bind;
        std::function<void(Record *, const QVariant &)> read;
        // A refusal beyond the column kind's own (a number a line cannot record, say).
        std::function<QString(const Record &)> refusal = {};
    };

    RecordTable(const QString &name, const QList<Column> &columns)
        : m_stored(name, definitionsOf(columns)), m_columns(columns)
    {}

    const StoredTable &stored() const { return m_stored; }
    const TableDefinition &definition() const { return m_stored.definition(); }
    QString columnName(int column) const { return m_stored.columnName(column); }
    template <typename ColumnEnum, typename = std::enable_if_t<std::is_enum_v<ColumnEnum>>>
    QString columnName(ColumnEnum column) const
    {
        return m_stored.columnName(static_cast<int>(column));
    }

    // The value the column binds for the record, in the form the table keeps it.
    QVariant boundValue(const Record &record, int column) const
    {
        return m_columns.at(column).bind(record);
    }
    void readValue(Record *record, int column, const QVariant &stored) const
    {
        m_columns.at(column).read(record, stored);
    }

    // The values of the columns, in order; false, with *error saying why, when one is refused.
    bool boundValues(const Record &record, const QList<int> &columns, QVariantList *values,
                     QString *error) const
    {
        values->clear();
        values->reserve(columns.size());
        for (int column : columns) {
            const Column &definition = m_columns.at(column);
            QString refusal = definition.refusal ? definition.refusal(record) : QString();
            const QVariant value = definition.bind(record);
            if (refusal.isEmpty())
                refusal = storedValueRefusal(definition.definition, value);
            if (!refusal.isEmpty()) {
                *error = refusal;
                return false;
            }
            values->append(value);
        }
        return true;
    }

    // A record from a row whose values are in the order of the columns.
    Record fromValues(const QList<int> &columns, const QVariantList &values) const
    {
        Record record;
        for (qsizetype i = 0; i < columns.size(); ++i)
            readValue(&record, columns.at(i), values.at(i));
        return record;
    }

    // Every record meeting the conditions, in table order.
    bool readAll(Database &database, QList<Record> *records, QString *error,
                 const ColumnConditions &conditions = {}) const
    {
        const QList<int> &columns = m_stored.allColumns();
        QList<Record> read;
        const bool ok = m_stored.selectEach(
            database, columns, conditions,
            [&](const QSqlQuery &query) {
                Record &record = read.emplaceBack();
                for (qsizetype i = 0; i < columns.size(); ++i)
                    readValue(&record, columns.at(i), query.value(int(i)));
            },
            error);
        if (ok)
            *records = std::move(read);
        return ok;
    }

    // The first record in table order meeting the conditions.
    RecordLookup readFirst(Database &database, const ColumnConditions &conditions, Record *record,
                           QString *error) const
    {
        const QList<int> &columns = m_stored.allColumns();
        QList<QVariantList> rows;
        if (!m_stored.select(database, columns, conditions, &rows, error, 1))
            return RecordLookup::Failed;
        if (rows.isEmpty())
            return RecordLookup::Missing;
        *record = fromValues(columns, rows.first());
        return RecordLookup::Found;
    }

    RecordLookup readByKey(Database &database, const QVariant &key, Record *record,
                           QString *error) const
    {
        return readFirst(database, {{0, key}}, record, error);
    }

    // Stores the record as a new row, every column but the key, and answers its key.
    bool insert(Database &database, const Record &record, qint64 *key, QString *error) const
    {
        return insertColumns(database, record, m_stored.valueColumns(), key, error);
    }
    bool insertColumns(Database &database, const Record &record, const QList<int> &columns,
                       qint64 *key, QString *error) const
    {
        QVariantList values;
        return boundValues(record, columns, &values, error) &&
               m_stored.insert(database, columns, values, key, error);
    }

    // Overwrites the columns of the row whose key the record holds.
    RecordLookup update(Database &database, const Record &record, const QList<int> &columns,
                        QString *error) const
    {
        QVariantList values;
        if (!boundValues(record, columns, &values, error))
            return RecordLookup::Failed;
        return m_stored.update(database, columns, values, boundValue(record, 0), error);
    }
    RecordLookup update(Database &database, const Record &record, QString *error) const
    {
        return update(database, record, m_stored.valueColumns(), error);
    }

    RecordLookup remove(Database &database, const QVariant &key, QString *error) const
    {
        return m_stored.remove(database, key, error);
    }

private:
    static QList<ColumnDefinition> definitionsOf(const QList<Column> &columns)
    {
        QList<ColumnDefinition> definitions;
        for (const Column &column : columns)
            definitions << column.definition;
        return definitions;
    }

    StoredTable m_stored;
    QList<Column> m_columns;
};

// How the common kinds of column bind and read a member: the autonumber key, a text (an empty
// one stored as NULL and NULL read as empty), a long text, a date and time, a 32-bit integer.
namespace record_columns {

QVariant boundText(const QString &text);
QString readText(const QVariant &stored);
QVariant boundDate(const QDateTime &date);
QDateTime readDate(const QVariant &stored);

template <typename Record> typename RecordTable<Record>::Column key(qint64 Record::*member)
{
    return {{QStringLiteral("ID"), FieldType::Long, true},
            [member](const Record &record) { return QVariant(record.*member); },
            [member](Record *record, const QVariant &stored) {
                record->*member = stored.toLongLong();
            }};
}

template <typename Record>
typename RecordTable<Record>::Column text(const QString &name, QString Record::*member,
                                          FieldType type = FieldType::Text)
{
    return {{name, type},
            [member](const Record &record) { return boundText(record.*member); },
            [member](Record *record, const QVariant &stored) {
                record->*member = readText(stored);
            }};
}

template <typename Record>
typename RecordTable<Record>::Column date(const QString &name, QDateTime Record::*member)
{
    return {{name, FieldType::Date},
            [member](const Record &record) { return boundDate(record.*member); },
            [member](Record *record, const QVariant &stored) {
                record->*member = readDate(stored);
            }};
}

template <typename Record>
typename RecordTable<Record>::Column integer(const QString &name, qint64 Record::*member,
                                             FieldType type = FieldType::Long)
{
    return {{name, type},
            [member](const Record &record) { return QVariant(record.*member); },
            [member](Record *record, const QVariant &stored) {
                record->*member = stored.toLongLong();
            }};
}

} // namespace record_columns

// The position of a record's column as the record table counts it.
template <typename ColumnEnum> constexpr int at(ColumnEnum column)
{
    return static_cast<int>(column);
}

} // namespace cxycg
