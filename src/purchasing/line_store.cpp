#include "purchasing/line_store.h"

#include "data/data_components.h"
#include "data/database.h"
#include "data/record_set.h"
#include "data/session.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "data/sql_dialect.h"
#include "data/text_forms.h"
#include "masterdata/table_access.h"
#include "purchasing/entry_rules.h"

namespace cxycg {
namespace {

const QString stockInDateColumn = QStringLiteral("入库日期");
const QString changeDateColumn = QStringLiteral("变更日期");

// The shared record set, closed again on every way out of the routine that opened it; an edit
// not yet saved is dropped with it.
class OpenRecords {
public:
    OpenRecords(DataComponents &data, LedgerTable table) : records(data.records)
    {
        records.openTable(table);
    }
    ~OpenRecords()
    {
        records.cancelChanges();
        records.close();
    }
    OpenRecords(const OpenRecords &) = delete;
    OpenRecords &operator=(const OpenRecords &) = delete;

    // Moves to the row with the ID.
    ReadOutcome find(qint64 id)
    {
        if (!records.isOpen() || !records.setFilter({Criterion::equals(QStringLiteral("ID"), id)}))
            return ReadOutcome::Failed;
        return records.isAfterLast() ? ReadOutcome::Missing : ReadOutcome::Found;
    }

    // The column texts of the line, stopping at the first the store does not take.
    bool write(const LineBoxes &boxes, LedgerTable table)
    {
        const QList<QPair<QString, QString>> texts = storedTexts(boxes);
        // The stock-in date goes between the site and the delivery number, the change date
        // after the approval state, as the columns are stored.
        if (!records.writeField(texts.at(0).first, texts.at(0).second) ||
            !records.writeDate(stockInDateColumn, boxes.stockInDate, DatePart::DateOnly)) {
            return false;
        }
        for (qsizetype i = 1; i < texts.size(); ++i) {
            if (!records.writeField(texts.at(i).first, texts.at(i).second))
                return false;
        }
        return records.writeField(QStringLiteral("审批签名"), approvalStateOf(table)) &&
               records.writeDate(changeDateColumn, boxes.changeDate, DatePart::DateOnly);
    }

    RecordSet &records;
};

QString failure(const RecordSet &records)
{
    return records.lastError().isEmpty() ? QStringLiteral("写入字段失败") : records.lastError();
}

} // namespace

QList<QPair<QString, QString>> storedTexts(const LineBoxes &boxes)
{
    return {
        {QStringLiteral("仓库名称"), boxes.site},
        {QStringLiteral("CD单号"), storedDeliveryNumber(boxes.deliveryNumber)},
        {QStringLiteral("商品名称"), boxes.goodsName.trimmed()},
        {QStringLiteral("商品规格"), boxes.specification},
        {QStringLiteral("商品单位"), boxes.unit.trimmed()},
        {QStringLiteral("商品数量"), plainNumberText(numberFromText(boxes.quantity))},
        {QStringLiteral("采购单价"), plainNumberText(numberFromText(boxes.purchasePrice))},
        {QStringLiteral("销售单价"), boxes.salePrice},
        {QStringLiteral("采购金额"), boxes.purchaseAmount},
        {QStringLiteral("销售金额"), boxes.saleAmount},
        {QStringLiteral("备注"), boxes.remark.trimmed()},
    };
}

QString approvalStateOf(LedgerTable table)
{
    return table == LedgerTable::ApprovedLines ? QStringLiteral("已审批")
                                               : QStringLiteral("未审批");
}

bool addPendingLine(DataComponents &data, const LineBoxes &boxes, qint64 *id, QString *error)
{
    OpenRecords open(data, LedgerTable::PendingLines);
    RecordSet &records = open.records;
    if (!records.isOpen() || !records.addNew() || !open.write(boxes, LedgerTable::PendingLines) ||
        !records.save()) {
        *error = failure(records);
        return false;
    }
    // The saved row is the current one, read back by the ID its insert was given.
    *id = records.currentId();
    return true;
}

CorrectionOutcome correctLine(DataComponents &data, LedgerTable table, qint64 id,
                              const LineBoxes &boxes, QString *error)
{
    OpenRecords open(data, table);
    switch (open.find(id)) {
    case ReadOutcome::Found:
        break;
    case ReadOutcome::Missing:
        return CorrectionOutcome::Missing;
    case ReadOutcome::Failed:
        *error = failure(open.records);
        return CorrectionOutcome::Failed;
    }
    if (!open.write(boxes, table) || !open.records.save()) {
        *error = failure(open.records);
        return CorrectionOutcome::Failed;
    }
    return CorrectionOutcome::Corrected;
}

ReadOutcome readLine(DataComponents &data, LedgerTable table, qint64 id, LineBoxes *line,
                     QString *error)
{
    OpenRecords open(data, table);
    const ReadOutcome outcome = open.find(id);
    if (outcome == ReadOutcome::Failed)
        *error = failure(open.records);
    if (outcome != ReadOutcome::Found)
        return outcome;
    const RecordSet &records = open.records;
    const auto text = [&records](const char16_t *column) {
        return records.readField(QString::fromUtf16(column));
    };
    *line = {};
    line->site = text(u"仓库名称");
    line->stockInDate = SqlDialect::dateFromStored(records.value(stockInDateColumn));
    line->deliveryNumber = text(u"CD单号");
    line->goodsName = text(u"商品名称");
    line->specification = text(u"商品规格");
    line->unit = text(u"商品单位");
    line->quantity = text(u"商品数量");
    line->purchasePrice = text(u"采购单价");
    line->salePrice = text(u"销售单价");
    line->saleAmount = text(u"销售金额");
    line->remark = text(u"备注");
    return ReadOutcome::Found;
}

bool searchGoods(Database &database, const QString &goodsName, QList<FoundLine> *lines,
                 QString *error)
{
    lines->clear();
    if (goodsName.isEmpty())
        return true;
    // A ledger holds a million lines but a few thousand goods names at most. The statement walks
    // the distinct names through the goods-name index, one seek per name, tests those for the
    // text, and reads only the lines of the names that match: the cost follows the names and
    // the lines found, not the size of the ledger. Both sides are lowered, the names in the
    // statement and the text here, so the bound text stays a plain value and no pattern is
    // built from it.
    const QString contains = database.dialect().containsCondition(QStringLiteral("lower(name)"));
    for (LedgerTable table : {LedgerTable::PendingLines, LedgerTable::ApprovedLines}) {
        const QString sql =
            QStringLiteral(
                "WITH RECURSIVE names(name) AS ("
                "SELECT MIN(\"商品名称\") FROM %1 UNION ALL "
                "SELECT (SELECT MIN(\"商品名称\") FROM %1 WHERE \"商品名称\" > names.name) "
                "FROM names WHERE names.name IS NOT NULL) "
                "SELECT \"商品名称\", \"商品规格\", \"商品单位\", \"商品数量\", \"采购单价\", "
                "\"销售单价\", \"CD单号\", \"仓库名称\" FROM %1 WHERE \"商品名称\" IN "
                "(SELECT name FROM names WHERE name IS NOT NULL AND %2) ORDER BY \"ID\"")
                .arg(SqlDialect::quoted(tableName(table)), contains);
        QList<QStringList> rows;
        if (!selectTexts(database, sql, {goodsName.toLower()}, &rows)) {
            *error = database.lastError();
            return false;
        }
        lines->reserve(lines->size() + rows.size());
        for (const QStringList &row : std::as_const(rows)) {
            lines->append({row.at(0), row.at(1), row.at(2), row.at(3), row.at(4), row.at(5),
                           row.at(6), row.at(7)});
        }
    }
    return true;
}

bool readUnits(Database &database, QStringList *units, QString *error)
{
    units->clear();
    // Grouped in the store, so opening the window does not read every approved line.
    const QString sql = QStringLiteral("SELECT \"商品单位\" FROM %1 WHERE \"商品单位\" IS NOT NULL "
                                       "GROUP BY \"商品单位\" ORDER BY MIN(\"ID\")")
                            .arg(SqlDialect::quoted(tableName(LedgerTable::ApprovedLines)));
    QList<QStringList> rows;
    if (!selectTexts(database, sql, {}, &rows)) {
        *error = database.lastError();
        return false;
    }
    for (const QStringList &row : std::as_const(rows))
        *units << row.at(0);
    return true;
}

bool writeChangeCounter(const Session &session)
{
    SettingsFile file = SettingsFile::inRunDirectory(session.runDirectory);
    return settings::write(file, settings::changeCounter(), QString::number(session.changeCounter));
}

} // namespace cxycg
