#pragma once

#include "data/record_table.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QVariant>

struct sqlite3_stmt;

namespace cxycg {

class Database;

// Appends many rows to one table with few statements: on PostgreSQL rows are gathered and
// written a batch at a time as one multi-row INSERT with bound values; on SQLite one prepared
// row is bound and run straight through SQLite's own calls, row after row. It writes as it goes:
// open a Transaction around it, so a failure part way leaves nothing behind.
class BulkInsert {
public:
    BulkInsert(Database &database, const QString &table, const QStringList &columns);
    ~BulkInsert();
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    // Adds one row (values in the order of the columns, bound as given); false when writing the
    // batch it completed failed.
    bool add(const QVariantList &row);
    // Writes the rows not yet written.
    bool flush();

    // Appends the ID the store gives each row written from now on to *ids, in the order written:
    // the table's key must be its "ID" column. Call it before the first row is added.
    void keepIds(QList<qint64> *ids) { m_keptIds = ids; }

    QString lastError() const { return m_lastError; }

private:
    QString statement(int rows) const;
    // SQLite: binds the row to the prepared statement and runs it. False with *bound false when
    // a value is of a kind bound here the way Qt's driver would not, which the caller then
    // writes through the driver.
    bool writeSqliteRow(const QVariantList &row, bool *bound);
    // Takes the IDs of the rows the statement just written gave, when they are kept.
    bool takeIds(QSqlQuery &query);

    Database &m_database;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QSqlQuery m_fullBatch;
    bool m_fullBatchPrepared = false;
    QVariantList m_pending;
    int m_pendingRows = 0;
    QString m_lastError;
    QList<qint64> *m_keptIds = nullptr;
    sqlite3_stmt *m_sqliteRow = nullptr;
    // SQLite: the texts of the row being written, one buffer a column, reused row after row.
    QList<QByteArray> m_utf8Values;
    QStringEncoder m_utf8Encoder{QStringEncoder::Utf8};
};

// Appends many records to their table, each bound and checked through the record's column table
// (every column but the key). The same use as BulkInsert's: inside a Transaction.
template <typename Record> class BulkRecords {
public:
    BulkRecords(Database &database, const RecordTable<Record> &table)
        : m_table(table), m_insert(database, table.stored().name(), columnNames(table.stored())),
          m_columns(table.stored().valueColumns())
    {}

    // False when the record is refused or writing the batch it completed failed.
    bool add(const Record &record)
    {
        QVariantList values;
        return m_table.boundValues(record, m_columns, &values, &m_refusal) && m_insert.add(values);
    }
    bool flush() { return m_insert.flush(); }
    QString lastError() const { return m_refusal.isEmpty() ? m_insert.lastError() : m_refusal; }

private:
    static QStringList columnNames(const StoredTable &table)
    {
        QStringList names;
        for (int column : table.valueColumns())
            names << table.columnName(column);
        return names;
    }

    const RecordTable<Record> &m_table;
    BulkInsert m_insert;
    QList<int> m_columns;
    QString m_refusal;
};

} // namespace cxycg
