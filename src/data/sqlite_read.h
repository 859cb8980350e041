#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace cxycg {

// A statement read row by row through SQLite's own calls, on the connection beneath a Qt one.
// Qt's driver has SQLite convert every text to UTF-16 in a buffer of its own and hands each value
// over in a QVariant it copies on the way: a list of tens of thousands of rows spends more there
// than SQLite spends finding them. Texts are read here as the UTF-8 the file keeps; values come
// in the types the driver gives them, so what is read either way is the same.
class SqliteRead {
public:
    // Prepares the statement and binds the values as the driver binds them; isReady() says
    // whether that worked.
    SqliteRead(sqlite3 *connection, const QString &sql, const QVariantList &values);
    ~SqliteRead();
    SqliteRead(const SqliteRead &) = delete;
    SqliteRead &operator=(const SqliteRead &) = delete;

    // Whether a value can be bound here: nulls, texts, whole numbers and truth values, numbers.
    static bool binds(const QVariantList &values);

    bool isReady() const { return m_statement != nullptr && m_error.isEmpty(); }
    // Steps to the next row; false at the end, or on a failure, which error() then names.
    bool next();
    qint64 integer(int column) const;
    // NULL as a null text, whole numbers as qlonglong, numbers as double, texts as QString.
    QVariant value(int column) const;
    // The store's words for the failure; empty while there is none.
    const QString &error() const { return m_error; }

private:
    void takeError();

    sqlite3_stmt *m_statement = nullptr;
    QString m_error;
};

} // namespace cxycg
