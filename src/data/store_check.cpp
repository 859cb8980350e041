#include "data/store_check.h"

#include "data/database.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace cxycg {
namespace {

using ColumnList = QList<QPair<QString, QString>>; // name, declared type

// The table's columns; none when it does not exist, and none with *error set when the store
// cannot be read.
ColumnList storedColumns(Database &database, const QString &table, QString *error)
{
    ColumnList columns;
    QSqlQuery query(database.connection());
    const QString sql =
        database.dialect().backend() == Backend::Sqlite
            ? QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid")
            : QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                             "WHERE table_schema = current_schema() AND table_name = ? "
                             "ORDER BY ordinal_position");
    if (!run(query, sql, {table})) {
        *error = errorText(query.lastError());
        return columns;
    }
    while (query.next())
        columns.append({query.value(0).toString(), query.value(1).toString()});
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
    QString error;
    const ColumnList stored = storedColumns(database, table.name, &error);
    if (!error.isEmpty()) {
        *problems << QStringLiteral("无法读取数据表“%1”：%2").arg(table.name, error);
        return;
    }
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

quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<quint8>(bytes[at + i]);
    return value;
}

// A file cut short (a copy that stopped, a full disk) still opens, and fails only when a page
// past its end is read; its header still tells how long it was. The header is read from the
// file, for SQLite itself finds such a file malformed without saying why.
void checkLength(Database &database, QStringList *problems)
{
    if (database.dialect().backend() != Backend::Sqlite)
        return;
    QFile file(database.config().sqliteFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith("SQLite format 3"))
        return;
    // The page count is valid only when the header's two change counters agree.
    if (bigEndian(header, 24, 4) != bigEndian(header, 92, 4))
        return;
    const quint32 pageSizeField = bigEndian(header, 16, 2);
    const qint64 pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const qint64 expected = pageSize * bigEndian(header, 28, 4);
    if (file.size() < expected) {
        *problems << QStringLiteral("数据库文件不完整：应有 %1 字节，只有 %2 字节")
                         .arg(expected)
                         .arg(file.size());
    }
}

void checkTables(Database &database, QStringList *problems)
{
    for (const TableDefinition &table : ledgerTables())
        checkTable(database, table, problems);
}

} // namespace

StoreCheckReport checkStoreShape(Database &database)
{
    StoreCheckReport report;
    checkLength(database, &report.problems);
    // The tables of a file cut short read as malformed, which says less than its length.
    if (report.isSound())
        checkTables(database, &report.problems);
    return report;
}

StoreCheckReport checkStore(Database &database)
{
    StoreCheckReport report;
    checkIntegrity(database, &report.problems);
    checkTables(database, &report.problems);
    for (const TableDefinition &table : ledgerTables()) {
        const QVariant count = database.scalar(
            QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlDialect::quoted(table.name)));
        report.rowCounts.append({table.name, count.isValid() ? count.toLongLong() : -1});
    }
    return report;
}

} // namespace cxycg
