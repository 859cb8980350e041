#pragma once

#include "data/sqlite_row_reader.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>

namespace cxycg {

class Database;

// The rows of a statement on either store: on SQLite through its own calls (sqlite_row_reader.h),
// on a server through the driver. Lists of tens of thousands of rows read this way.
class StoreRows {
public:
    enum class Reading {
        ForwardOnly, // rows read once, in a go
        // Rows read a few at a time while other statements run on the connection: some drivers
        // drop the rest of a forward-only result then, so the driver keeps what it has read.
        Resumable
    };

    // Runs the statement with the values bound; error() says why when it could not.
    StoreRows(Database &database, const QString &sql, const QVariantList &values,
              Reading reading = Reading::ForwardOnly);

    // Steps to the next row; false at the end, or on a failure, which error() then names.
    bool next();
    qint64 integer(int column) const;
    QVariant value(int column) const;
    // The store's words for the failure; empty while there is none.
    QString error() const;

private:
    std::unique_ptr<SqliteRowReader> m_sqlite;
    QSqlQuery m_query;
    QString m_error;
};

} // namespace cxycg
