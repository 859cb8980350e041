#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace cxycg {

class Database;

// The rows of one SELECT on an SQLite store read forward through SQLite's own calls, on the
// store's connection (so inside its transaction, if one is open). Qt's driver copies every
// value of a row into a QVariant, converting each text to UTF-16 on the way, before anyone asks
// for it; a read of tens of thousands of rows that looks at each value once, or only compares
// it with the one above, spends more there than SQLite spends finding the rows. Here a value is
// looked at where SQLite holds it, valid until the next row.
class SqliteRowReader {
public:
    // How SQLite holds a value.
    enum class Type { Null, Integer, Real, Text, Blob };

    // Prepares the statement on the store's connection and binds the values as Qt's driver
    // binds them (as the store keeps them, see storableValue()): null values, texts, whole
    // numbers, truth values and doubles. Not ready, with the error, when the store is no SQLite
    // store, the statement does not prepare, or a value is of another kind (binds()).
    SqliteRowReader(Database &database, const QString &sql, const QVariantList &values = {});
    ~SqliteRowReader();
    SqliteRowReader(const SqliteRowReader &) = delete;
    SqliteRowReader &operator=(const SqliteRowReader &) = delete;

    // Whether every value is of a kind bound here; a date, say, is not.
    static bool binds(const QVariantList &values);

    bool isReady() const { return m_statement != nullptr; }
    // Why the statement could not be prepared, or why the last next() failed; empty otherwise.
    const QString &error() const { return m_error; }

    int columnCount() const { return m_columns; }

    // Steps to the next row: false at the end, and false with the error when reading failed.
    bool next();

    // The current row's value in the column (from 0).
    Type type(int column) const;
    // A text's UTF-8 bytes (or a blob's bytes), valid until the next row or another call for
    // the same column; empty for NULL.
    QByteArrayView bytes(int column) const;
    qint64 integer(int column) const;
    // Whether a text is well-formed UTF-8, as the program writes every text; a text some other
    // program wrote may not be, and such a text reads as SQLite converts it (value()).
    bool isWellFormedText(int column) const;
    // The value as Qt's SQLite driver gives it: NULL as a null text, whole numbers as qlonglong,
    // reals as double, texts as QString, blobs as QByteArray. A well-formed text is decoded here
    // from its UTF-8, the same characters SQLite's conversion gives and at a fraction of its
    // cost; another is converted by SQLite, as the driver has it converted, and SQLite then
    // keeps that in place of the stored bytes: ask for the bytes first.
    QVariant value(int column) const;

private:
    bool bind(const QVariantList &values);
    QString connectionError() const;

    sqlite3_stmt *m_statement = nullptr;
    int m_columns = 0;
    QString m_error;
};

} // namespace cxycg
