#pragma once

#include "data/schema.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class QSqlQuery;

// Everything that differs between the embedded SQLite store and a shared PostgreSQL store lives
// here; the layers above speak through this class and never test the backend themselves.
namespace cxycg {

enum class Backend { Sqlite, PostgreSql };

class SqlDialect {
public:
    explicit SqlDialect(Backend backend) : m_backend(backend) {}

    Backend backend() const { return m_backend; }

    static QString quoted(const QString &identifier);

    QString createTableStatement(const TableDefinition &table) const;
    QString columnDeclaration(const ColumnDefinition &column) const;

    // Statements that create the functions the ledger's queries use (`num`) in a PostgreSQL
    // store: with the schema, and again by an upgrade past a version that changed them. None
    // for SQLite, where they are registered on each connection as it opens.
    QStringList numFunctionStatements() const;

    // Starts a transaction that already holds the write lock, so two workstations that both read
    // the last running number cannot both go on to store the next one.
    QString beginTransactionStatement() const;

    // Makes workstations that find the same old schema upgrade it one after the other, inside
    // the upgrade's transaction; empty where the transaction's write lock already does it.
    QString schemaUpgradeLockStatement() const;

    // Serialises numbering on one table inside a transaction; empty where the transaction's write
    // lock already does it.
    QString lockTableStatement(const QString &table) const;
    // Locks the tables one after the other in the order given, in one statement.
    QString lockTablesStatement(const QStringList &tables) const;

    // "column contains the bound value" without building a pattern from the value.
    QString containsCondition(const QString &quotedColumn) const;

    // An expression of bound texts as a column of the type takes it in an INSERT ... SELECT:
    // PostgreSQL puts no text into a timestamp column by itself, while SQLite keeps a text as it
    // is (a cast there would turn a date text into a number).
    QString castTo(FieldType type, const QString &expression) const;

    // "column is one of a list of IDs", the list bound as one value, and the text bound for it. A
    // list of hundreds of values bound one by one costs more to bind than the statement costs to
    // run (Qt's SQLite driver looks every parameter up by its place), and is capped by the
    // stores' limits on bound values.
    QString idListCondition(const QString &quotedColumn) const;
    static QString idListText(const QList<qint64> &ids, Backend backend);
    QString idListText(const QList<qint64> &ids) const { return idListText(ids, m_backend); }

    // Appended to an INSERT so the statement yields the new row's ID.
    QString returningIdClause() const;
    // Appended to a SELECT of rows the transaction goes on to change, so no other transaction
    // changes them in between. Nothing on SQLite, where a transaction holds the write lock from
    // its start.
    QString rowLockClause() const;

    // How a value of the given type is bound and how a stored one is read back.
    QVariant boundValue(FieldType type, const QVariant &value) const;
    static QDateTime dateFromStored(const QVariant &stored);

    // The field type of a result column of an SQL text, from the driver's column type.
    FieldType resultColumnType(const QSqlQuery &query, int column) const;

    // The declared type of a column as the catalogue reports it, for the schema check.
    QString catalogueTypeName(const ColumnDefinition &column) const;

private:
    Backend m_backend;
};

// Dates are bound and stored as this text form on both backends: it sorts and compares as a
// date in SQLite and casts implicitly to a timestamp in PostgreSQL.
QString storedDateText(const QDateTime &value);
QDateTime parseStoredDate(QStringView text);

} // namespace cxycg
