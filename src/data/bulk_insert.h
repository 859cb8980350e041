#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace cxycg {

class Database;

// Appends many rows to one table with few statements: rows are gathered and written a batch at
// a time as one multi-row INSERT with bound values. Use it inside a Transaction; the caller
// commits, so a failure part way leaves nothing behind.
class BulkInsert {
public:
    BulkInsert(Database &database, const QString &table, const QStringList &columns);

    // Adds one row (values in the order of the columns, bound as given); false when writing the
    // batch it completed failed.
    bool add(const QVariantList &row);
    // Writes the rows not yet written.
    bool flush();

    QString lastError() const { return m_lastError; }

private:
    QString statement(int rows) const;

    Database &m_database;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QSqlQuery m_fullBatch;
    bool m_fullBatchPrepared = false;
    QVariantList m_pending;
    int m_pendingRows = 0;
    QString m_lastError;
};

} // namespace cxycg
