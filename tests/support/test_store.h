#pragma once

#include "data/database.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

Q_DECLARE_METATYPE(cxycg::Backend)

// Stores for tests: an SQLite file in a temporary directory, and a PostgreSQL database on the
// throwaway server the test script starts (its socket directory and port in CXYCG_TEST_PG_HOST
// and CXYCG_TEST_PG_PORT). Each test executable gets a database of its own, emptied for every
// fresh store, so executables can run side by side.
namespace cxycg::testing {

inline bool postgresAvailable()
{
    return qEnvironmentVariableIsSet("CXYCG_TEST_PG_HOST");
}

// Adds the "backend" column and one row per available backend to a data table. When the test
// script asks for PostgreSQL and it is missing, that is a failure, not a skip.
inline void addBackendRows()
{
    QTest::addColumn<cxycg::Backend>("backend");
    QTest::newRow("sqlite") << cxycg::Backend::Sqlite;
    if (postgresAvailable())
        QTest::newRow("postgresql") << cxycg::Backend::PostgreSql;
    else if (qEnvironmentVariableIsSet("CXYCG_REQUIRE_POSTGRESQL"))
        qFatal("PostgreSQL is required for the store tests but CXYCG_TEST_PG_HOST is not set");
}

// The backends the tests run on, labelled for the rows of a data table. When the test script
// asks for PostgreSQL and it is missing, that is a failure, not a skip.
inline QList<QPair<QByteArray, cxycg::Backend>> backends()
{
    QList<QPair<QByteArray, cxycg::Backend>> available{{"sqlite", cxycg::Backend::Sqlite}};
    if (postgresAvailable())
        available.append({"postgresql", cxycg::Backend::PostgreSql});
    else if (qEnvironmentVariableIsSet("CXYCG_REQUIRE_POSTGRESQL"))
        qFatal("PostgreSQL is required for the store tests but CXYCG_TEST_PG_HOST is not set");
    return available;
}

inline cxycg::DatabaseConfig postgresConfig(const QString &databaseName)
{
    cxycg::DatabaseConfig config;
    config.backend = cxycg::Backend::PostgreSql;
    config.host = qEnvironmentVariable("CXYCG_TEST_PG_HOST");
    config.port = qEnvironmentVariableIntValue("CXYCG_TEST_PG_PORT");
    config.databaseName = databaseName;
    config.user = qEnvironmentVariable("CXYCG_TEST_PG_USER", QStringLiteral("postgres"));
    return config;
}

// A store of its own for one test, empty (no tables) until the test creates them.
class TestStore {
public:
    explicit TestStore(cxycg::Backend backend) : m_backend(backend)
    {
        if (backend == cxycg::Backend::Sqlite) {
            m_config = cxycg::DatabaseConfig::sqlite(m_directory.filePath(QStringLiteral("t.mdb")));
            return;
        }
        const QString name =
            QStringLiteral("t_") + QCoreApplication::applicationName().toLower().remove(
                                       QRegularExpression(QStringLiteral("[^a-z0-9_]")));
        m_config = postgresConfig(name);
        recreatePostgresDatabase(name);
    }

    const cxycg::DatabaseConfig &config() const { return m_config; }
    cxycg::Backend backend() const { return m_backend; }
    QString directory() const { return m_directory.path(); }

    // An open connection to the store.
    std::unique_ptr<cxycg::Database> connect() const
    {
        auto database = std::make_unique<cxycg::Database>();
        if (!database->open(m_config, true))
            qFatal("cannot open the test store: %s", qPrintable(database->lastError()));
        return database;
    }

private:
    void recreatePostgresDatabase(const QString &name)
    {
        cxycg::Database admin;
        if (!admin.open(postgresConfig(QStringLiteral("postgres"))))
            qFatal("cannot reach the test PostgreSQL: %s", qPrintable(admin.lastError()));
        admin.execute(QStringLiteral("SET client_min_messages TO warning"));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        if (!admin.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                               .arg(name))) {
            qFatal("cannot create the test database: %s", qPrintable(admin.lastError()));
        }
    }

    cxycg::Backend m_backend;
    QTemporaryDir m_directory;
    cxycg::DatabaseConfig m_config;
};

} // namespace cxycg::testing
