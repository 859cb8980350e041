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

    enum class Path {
        Fastest, // SQLite's own calls where the store is SQLite and the values bind there
        QtDriver // the driver on either store, to compare the two
    };

    // Runs the statement with the values bound; error() says why when it could not.
    StoreRows(Database &database, const QString &sql, const QVariantList &values,
              Reading reading = Reading::ForwardOnly, Path path = Path::Fastest);

    // Steps to the next row; false at the end, or on a failure, which error() then names.
    bool next();
    qint64 integer(int column) const;
    QVariant value(int column) const;
    // The column's value when it is a well-formed text: its UTF-8 bytes, valid until the next
    // row or the next call. False for any other value, which value() gives (a text another
    // program wrote that is no UTF-8 among them, read there as the driver reads it).
    bool text(int column, QByteArrayView *utf8);
    // The store's words for the failure; empty while there is none.
    QString error() const;

private:
    std::unique_ptr<SqliteRowReader> m_sqlite;
    QSqlQuery m_query;
    QString m_error;
    QByteArray m_utf8; // the driver's last text asked for as UTF-8
};

} // namespace cxycg
