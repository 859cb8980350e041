#include "data/store_check.h"

#include "data/database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cxycg {
namespace {

using ColumnList = QList<QPair<QString, QString>>; // name, declared type

ColumnList storedColumns(Database &database, const QString &table)
{
    ColumnList columns;
    QSqlQuery query(database.connection());
    if (database.dialect().backend() == Backend::Sqlite) {
        query.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"));
    } else {
        query.prepare(
            QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                           "WHERE table_schema = current_schema() AND table_name = ? "
                           "ORDER BY ordinal_position"));
    }
    query.addBindValue(table);
    if (query.exec()) {
        while (query.next())
            columns.append({query.value(0).toString(), query.value(1).toString()});
    }
    return columns;
}

void checkIntegrity(Database &database, QStringList *problems)
{
    if (database.dialect().backend() != Backend::Sqlite)
        return; // PostgreSQL keeps its own consistency; there is no file to check
    QSqlQuery query(database.connection());
    if (!query.exec(QStringLiteral("PRAGMA integrity_check"))) {
        *problems << QStringLiteral("完整性检查失败：%1").arg(errorText(query.lastError()));
        return;
    }
    while (query.next()) {
        const QString line = query.value(0).toString();
        if (line != QLatin1String("ok"))
            *problems << QStringLiteral("完整性：%1").arg(line);
    }
}

void checkTable(Database &database, const TableDefinition &table, QStringList *problems)
{
    const ColumnList stored = storedColumns(database, table.name);
    if (stored.isEmpty()) {
        *problems << QStringLiteral("缺少数据表“%1”").arg(table.name);
        return;
    }
    if (stored.size() != table.columns.size()) {
        *problems << QStringLiteral("数据表“%1”有 %2 列，应为 %3 列")
                         .arg(table.name)
                         .arg(stored.size())
                         .arg(table.columns.size());
    }
    for (int i = 0; i < qMin(stored.size(), table.columns.size()); ++i) {
        const ColumnDefinition &expected = table.columns.at(i);
        const QString expectedType = database.dialect().catalogueTypeName(expected);
        if (stored.at(i).first != expected.name ||
            stored.at(i).second.compare(expectedType, Qt::CaseInsensitive) != 0) {
            *problems << QStringLiteral("数据表“%1”第 %2 列是“%3 %4”，应为“%5 %6”")
                             .arg(table.name)
                             .arg(i)
                             .arg(stored.at(i).first, stored.at(i).second, expected.name,
                                  expectedType);
        }
    }
}

} // namespace

StoreCheckReport checkStore(Database &database)
{
    StoreCheckReport report;
    checkIntegrity(database, &report.problems);
    for (const TableDefinition &table : ledgerTables()) {
        checkTable(database, table, &report.problems);
        const QVariant count = database.scalar(
            QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlDialect::quoted(table.name)));
        report.rowCounts.append({table.name, count.isValid() ? count.toLongLong() : -1});
    }
    return report;
}

} // namespace cxycg
