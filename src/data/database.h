#pragma once

#include "data/connection_problem.h"
#include "data/schema.h"
#include "data/sql_dialect.h"
#include "data/store_use_lock.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlError;
class QSqlQuery;
struct sqlite3;

namespace cxycg {

class CredentialStore;
class SettingsFile;

// Runs an SQL text on the query, preparing and binding only when there are values.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &values);

// A value as it goes into the store: a text with a lone half of a surrogate pair (no character
// at all, which the two stores would keep differently and never find again) has it replaced by
// U+FFFD, the replacement character, on either store alike. Every bound value passes here.
QVariant storableValue(const QVariant &value);

// The store's own words for an error, for messages. A conflict the server broke is noted on the
// way (conflict_retry.h), so the work it ended can be run again.
QString errorText(const QSqlError &error);

// The SQLite connection beneath a Qt connection to an SQLite file; null for other stores.
sqlite3 *sqliteHandle(const QSqlDatabase &connection);

// Where the ledger's data lives: the embedded SQLite file of the run directory, or a PostgreSQL
// database that several workstations share.
struct DatabaseConfig {
    Backend backend = Backend::Sqlite;
    QString sqliteFile;
    QString host;
    int port = 5432;
    QString databaseName;
    QString user;
    QString password;
    // Why the settings that choose the store could not be read; such a configuration opens
    // nothing, for falling back to the embedded store would quietly use another ledger.
    QString problem;

    static DatabaseConfig sqlite(const QString &file);

    // The store a run directory's settings name: `sjkrd/cxycg.mdb` unless the settings file
    // chooses PostgreSQL, whose password comes from this user's credential store (the keyring,
    // or the user's own credential file). A settings file that is there but cannot be read, or
    // whose [数据库] section names a store that cannot be reached as written (an unknown 类型,
    // PostgreSQL without 主机), gives a configuration with its problem.
    static DatabaseConfig forRunDirectory(const QString &runDirectory);
    static DatabaseConfig forRunDirectory(const QString &runDirectory,
                                          CredentialStore &credentials);

    // The name under which the credential store keeps this PostgreSQL login's password.
    QString passwordName() const;

    // What the configuration points at, for messages; never includes the password.
    QString description() const;
};

// The database file of a run directory.
QString databaseFilePath(const QString &runDirectory);

// One connection to the ledger's store. Errors never escape as exceptions: operations answer
// true or false and keep the store's error text in lastError().
class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the store. An SQLite file that does not exist is only created when createIfMissing
    // is set, so a missing database is reported instead of silently replaced by an empty one.
    // An SQLite connection holds the file's shared use lock while it is open.
    bool open(const DatabaseConfig &config, bool createIfMissing = false);
    void close();
    bool isOpen() const;
    // Whether a transaction (or a savepoint within one) is open on the connection.
    bool inTransaction() const { return m_transactionDepth > 0; }

    const DatabaseConfig &config() const { return m_config; }

    // The operator the trail of changes names for what this connection writes: the account
    // that logged in, or whoever runs an administrator's command. Kept across reconnections.
    void setOperator(const QString &account) { m_operator = account; }
    const QString &operatorAccount() const { return m_operator; }
    const SqlDialect &dialect() const { return m_dialect; }

    // The Qt connection, for queries of one's own. A shared server may drop the connection (a
    // restart, a network break); the statement then running fails and is reported, and the
    // transaction it belonged to is gone with everything it wrote. The next action, at the next
    // call here outside a transaction, finds the connection lost and opens it again, so the user
    // carries on once the server is back without restarting the program.
    QSqlDatabase connection();
    QString lastError() const { return m_lastError; }
    // Why the last open() of a PostgreSQL store failed; Kind::None after one that succeeded.
    const ConnectionProblem &connectionProblem() const { return m_connectionProblem; }
    void setLastError(const QString &error) { m_lastError = error; }

    // Runs one statement with bound values; true when it ran. *rowsAffected, when given, receives
    // how many rows it changed.
    bool execute(const QString &sql, const QVariantList &values = {},
                 qint64 *rowsAffected = nullptr);

    // The first column of the first row of a query, or an invalid QVariant when it failed.
    QVariant scalar(const QString &sql, const QVariantList &values = {});

    // Creates the ledger's schema at the latest version, records the version, and creates the
    // functions the queries use, in one transaction. Tables that already exist are an error.
    bool createLedgerSchema();

    // A new database as installed: every table empty but `操作员`, which holds "admin" with the
    // given stored password form (empty when the administrator is to choose it on first start).
    bool createTemplate(const QString &adminPasswordStoredForm);

    // A table that is not one of the ledger's, known to the record access by its definition
    // (an import's scratch table, a test's table of every field type).
    bool createTable(const TableDefinition &table);

    const TableDefinition *tableDefinition(const QString &name) const;

    // The names of the tables the store holds.
    QStringList tableNames() const;

private:
    QSqlDatabase currentConnection() const;
    bool connectionLost() const;
    void reconnectIfLost();
    // The error text, naming the server when the connection is lost and could not be renewed.
    QString failureText(const QSqlError &error) const;
    bool prepareConnection();
    bool registerSqliteFunctions();

    QString m_connectionName;
    DatabaseConfig m_config;
    SqlDialect m_dialect{Backend::Sqlite};
    QString m_lastError;
    ConnectionProblem m_connectionProblem;
    QList<TableDefinition> m_extraTables;
    QString m_operator;
    StoreUseLock m_useLock;
    // How many transactions are open on the connection, one inside the other.
    int m_transactionDepth = 0;
    // Why a lost connection could not be opened again; the next call to connection() tries anew.
    // Empty while the connection is sound.
    QString m_lostConnectionReason;
    QElapsedTimer m_lastReconnectTry;

    friend class Transaction;
};

// A unit of work: begun on construction, rolled back on destruction unless committed. Every
// change that touches more than one row runs inside one. One begun while another is open on the
// same database is a savepoint within it, so rules that each keep their work whole compose: the
// inner one's commit keeps its work for the outer one to commit or roll back with the rest, its
// rollback undoes its own work alone and leaves the outer transaction open.
class Transaction {
public:
    explicit Transaction(Database &database);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    void rollback();

private:
    Database &m_database;
    int m_depth; // how many were open when this one began: 0 for the outermost
    bool m_active = false;
};

} // namespace cxycg
