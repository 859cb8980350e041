#pragma once

// The floor of writing a whole ledger, shared by the benches that generate one.

#include "bench_support.h"
#include "data/database.h"
#include "data/sql_dialect.h"
#include "event_loop_meter.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringList>

namespace cxycg::bench {

// The same rows written again by SQL alone: an empty ledger with the same tables and indexes
// takes every row of the generated one through INSERT ... SELECT, in one transaction. The rows
// go in ID order, as generated: a bare "SELECT *" into an empty table of the same shape lets
// SQLite copy the tables' and indexes' pages whole, which no program writing rows can match.
inline double rewriteFloor(Database &store, const QString &directory)
{
    const QString path = QDir(directory).filePath(u"floor.mdb"_qs);
    QStringList tables;
    {
        Database empty;
        require(empty.open(DatabaseConfig::sqlite(path), true) && empty.createTemplate(QString()),
                QStringLiteral("cannot make the empty ledger"), empty.lastError());
    }
    QSqlQuery names = select(store, u"SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                    "name NOT LIKE 'sqlite_%'"_qs);
    while (names.next())
        tables << SqlDialect::quoted(names.value(0).toString());
    require(store.execute(u"ATTACH DATABASE ? AS floor"_qs, {path}), QStringLiteral("attach"),
            store.lastError());
    for (const QString &table : std::as_const(tables)) {
        require(store.execute(u"DELETE FROM floor."_qs + table), QStringLiteral("empty"),
                store.lastError());
    }
    const double ms = timed([&] {
        require(store.execute(u"BEGIN"_qs), QStringLiteral("begin"), store.lastError());
        for (const QString &table : std::as_const(tables)) {
            require(store.execute(
                        u"INSERT INTO floor.%1 SELECT * FROM main.%1 ORDER BY rowid"_qs.arg(table)),
                    table, store.lastError());
        }
        require(store.execute(u"COMMIT"_qs), QStringLiteral("commit"), store.lastError());
    });
    require(store.execute(u"DETACH DATABASE floor"_qs), QStringLiteral("detach"),
            store.lastError());
    QFile::remove(path);
    return ms;
}

} // namespace cxycg::bench
