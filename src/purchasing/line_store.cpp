#include "purchasing/line_store.h"

#include "data/conflict_retry.h"
#include "data/database.h"
#include "data/sql_dialect.h"
#include "data/table_access.h"
#include "data/text_forms.h"
#include "purchasing/entry_rules.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cxycg {
namespace {

QDateTime dayOf(const QDateTime &value)
{
    return value.isValid() ? QDateTime(value.date(), QTime(0, 0)) : QDateTime();
}

QString quotedLineColumn(LineColumn column)
{
    return SqlDialect::quoted(lineColumnName(column));
}

} // namespace

PurchaseLine enteredLine(const PurchaseLine &typed, ApprovalState state)
{
    PurchaseLine line;
    line.site = typed.site;
    line.stockInDate = dayOf(typed.stockInDate);
    line.deliveryNumber = storedDeliveryNumber(typed.deliveryNumber);
    line.goodsName = typed.goodsName.trimmed();
    line.specification = typed.specification;
    line.unit = typed.unit.trimmed();
    line.quantity = plainNumberText(numberFromText(typed.quantity));
    line.purchasePrice = plainNumberText(numberFromText(typed.purchasePrice));
    line.salePrice = typed.salePrice;
    line.purchaseAmount = typed.purchaseAmount;
    line.saleAmount = typed.saleAmount;
    line.remark = typed.remark.trimmed();
    line.state.approval = state;
    line.changeDate = dayOf(typed.changeDate);
    return line;
}

bool addPendingLine(Database &database, const PurchaseLine &typed, qint64 *id, QString *error)
{
    return retryingConflicts(database, [&] {
        return insertLine(database, LedgerTable::PendingLines,
                          enteredLine(typed, ApprovalState::Pending), enteredLineColumns(), id,
                          error);
    });
}

CorrectionOutcome correctLine(Database &database, LedgerTable table, qint64 id,
                              const PurchaseLine &typed, QString *error)
{
    PurchaseLine line = enteredLine(typed, lineTableState(table));
    line.id = id;
    LineUpdate update(database, table, enteredLineColumns());
    bool found = false;
    if (!update.write(line, &found, error))
        return CorrectionOutcome::Failed;
    return found ? CorrectionOutcome::Corrected : CorrectionOutcome::Missing;
}

RemovalOutcome removePendingLine(Database &database, qint64 id, const QString &goodsName,
                                 QString *error)
{
    // A line without a goods name shows an empty text, which binds as no value: on both sides
    // of the comparison that counts as the empty text.
    QSqlQuery remove(database.connection());
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND COALESCE(%3, '') = COALESCE(?, '')")
            .arg(SqlDialect::quoted(tableName(LedgerTable::PendingLines)),
                 quotedLineColumn(LineColumn::Id), quotedLineColumn(LineColumn::GoodsName));
    if (!run(remove, sql, {id, goodsName})) {
        *error = errorText(remove.lastError());
        return RemovalOutcome::Failed;
    }
    return remove.numRowsAffected() == 1 ? RemovalOutcome::Removed : RemovalOutcome::Gone;
}

LineLookup readLine(Database &database, LedgerTable table, qint64 id, PurchaseLine *line,
                    QString *error)
{
    return readLineById(database, table, id, enteredLineColumns(), line, error);
}

namespace {

// The lines of one table whose goods name contains a text, regardless of case, with the given
// select list and what follows the condition.
QString goodsStatement(const Database &database, LedgerTable table, const QString &selected,
                       const QString &tail)
{
    // A ledger holds a million lines but a few thousand goods names at most. The statement walks
    // the distinct names through the goods-name index, one seek per name, tests those for the
    // text, and reads only the lines of the names that match: the cost follows the names and
    // the lines found, not the size of the ledger. Both sides are lowered, the names in the
    // statement and the bound text by the caller, so the text stays a plain value and no
    // pattern is built from it.
    const QString contains = database.dialect().containsCondition(QStringLiteral("lower(name)"));
    const QString goodsColumn = quotedLineColumn(LineColumn::GoodsName);
    return QStringLiteral("WITH RECURSIVE names(name) AS ("
                          "SELECT MIN(%2) FROM %1 UNION ALL "
                          "SELECT (SELECT MIN(%2) FROM %1 WHERE %2 > names.name) "
                          "FROM names WHERE names.name IS NOT NULL) "
                          "SELECT %3 FROM %1 "
                          "WHERE %2 IN (SELECT name FROM names WHERE name IS NOT NULL AND %4) ")
               .arg(SqlDialect::quoted(tableName(table)), goodsColumn, selected, contains) +
           tail;
}

} // namespace

QString goodsSearchStatement(const Database &database, LedgerTable table)
{
    const QString id = quotedLineColumn(LineColumn::Id);
    return goodsStatement(database, table, id, QStringLiteral("ORDER BY ") + id);
}

QString goodsSpecificationsStatement(const Database &database, LedgerTable table)
{
    return goodsStatement(database, table,
                          quotedLineColumn(LineColumn::Id) + QStringLiteral(", ") +
                              quotedLineColumn(LineColumn::Specification),
                          QString());
}

bool readUnits(Database &database, QStringList *units, QString *error)
{
    // By the approved table's unit index, so opening the window reads a few index pages, not
    // every approved line.
    if (indexedDistinctValues(database, LedgerTable::ApprovedLines,
                              lineColumnName(LineColumn::Unit), units)) {
        return true;
    }
    *error = database.lastError();
    return false;
}

} // namespace cxycg
