/*
 * Turns the rows of a workbook's first sheet into pending purchase lines. previewRows() picks the
 * titles and the rows from a start row on; lineOfCells() maps a row's cells, by ImportColumn, onto
 * a PurchaseLine. ImportedRowStore writes these lines into the pending-lines table through one
 * Transaction and one BulkInsert. Its calls must come in order: begin(), then add() for each row,
 * then finish(), which flushes the insert, records one audit event and commits.
 * storeImportedRows() runs that whole sequence inside retryingConflicts(), and unknownSites()
 * compares the rows' site cells with the registered site names.
 */
#include "exchange/history_import.h"

#include "data/audit_trail.h"
#include "data/bulk_insert.h"
#include "data/conflict_retry.h"
#include "data/database.h"
#include "data/purchase_line.h"
#include "data/text_forms.h"
#include "masterdata/site_list.h"

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

// The columns an imported line is written with, in the order the rows are written.
const LineColumns &importedLineColumns()
{
    // The same list names the insert's columns and orders the bound values, so both always agree.
    // Being static, it is built once.
    static const LineColumns columns = {
        LineColumn::Site,      LineColumn::StockInDate,   LineColumn::DeliveryNumber,
        LineColumn::GoodsName, LineColumn::Specification, LineColumn::Unit,
        LineColumn::Quantity,  LineColumn::PurchasePrice, LineColumn::PurchaseAmount,
        LineColumn::Remark,    LineColumn::Approval};
    return columns;
}

// Only empty texts count as blank: a cell holding a space keeps the row. A row with no cells at
// all is blank.
bool isBlank(const QStringList &cells)
{
    for (const QString &cell : cells) {
        if (!cell.isEmpty())
            return false;
    }
    return true;
}

} // namespace

QStringList defaultImportTitles()
{
    return {u"仓库名称"_s, u"商品名称"_s, u"规格"_s, u"单位"_s,  u"数量"_s,
            u"采购单价"_s, u"采购金额"_s, u"备注"_s, u"CD单号"_s};
}

ImportPreview previewRows(const SheetContent &sheet, int startRow)
{
    ImportPreview preview;
    // Titles come from the first row only when its number is 1; a sheet that brings no row 1 gets
    // letter titles for every column.
    const QStringList firstRow = !sheet.rows.isEmpty() && sheet.rows.constFirst().number == 1
                                     ? sheet.rows.constFirst().cells
                                     : QStringList();
    for (int column = 0; column < sheet.columnCount; ++column) {
        const QString title = firstRow.value(column);
        preview.titles << (title.isEmpty() ? columnLetters(column) : title);
    }
    for (const SheetRow &row : sheet.rows) {
        // Row numbers count from 1, so a start row of 0 or 1 keeps every row, the title row
        // included.
        if (row.number >= startRow)
            preview.rows.append({row.number, row.cells});
    }
    return preview;
}

namespace {

// The line of a row's cells, stocked in at that moment: built once for all of an import's rows,
// for making it from the date takes the time zone's rules each time.
PurchaseLine lineOfCells(const QStringList &cells, const QDateTime &stockInTime)
{
    PurchaseLine line;
    line.site = cells.value(SiteColumn);
    line.goodsName = cells.value(GoodsNameColumn);
    line.specification = cells.value(SpecificationColumn);
    line.unit = cells.value(UnitColumn);
    // The quantity and price are normalised: "１２.50" folds and reads as 12.5 and is stored as
    // "12.5", while "abc" is stored as "0". The amount keeps its text exactly as read.
    line.quantity = plainNumberText(numberFromText(cells.value(QuantityColumn)));
    line.purchasePrice = plainNumberText(numberFromText(cells.value(PurchasePriceColumn)));
    line.purchaseAmount = cells.value(PurchaseAmountColumn);
    line.remark = cells.value(RemarkColumn);
    line.deliveryNumber = cells.value(DeliveryNumberColumn);
    line.stockInDate = stockInTime;
    line.state.approval = ApprovalState::Pending;
    return line;
}

// Midnight at the start of the stock-in date, in local time.
QDateTime stockInTimeOf(const QDate &stockInDate)
{
    return QDateTime(stockInDate, QTime(0, 0));
}

} // namespace

PurchaseLine importedLine(const QStringList &cells, const QDate &stockInDate)
{
    return lineOfCells(cells, stockInTimeOf(stockInDate));
}

QString rowDescription(const ImportRow &row)
{
    QStringList shown;
    for (const QString &cell : row.cells)
        shown << (cell.size() > 20 ? cell.left(20) + u"…"_s : cell);
    while (shown.size() > 1 && shown.constLast().isEmpty())
        shown.removeLast();
    return u"第%1行（%2）"_s.arg(row.sheetRow).arg(shown.join(u" | "));
}

QString refusalText(const ImportRow &row, const QString &reason)
{
    return u"写入数据失败，原因为："_s + rowDescription(row) + u"："_s + reason;
}

namespace {

// When begin() fails no row is added, yet finish() still runs and returns the report carrying the
// store error. A false add() stops the loop at once.
ImportReport storeImportedRowsOnce(Database &database, const QList<ImportRow> &rows,
                                   const QDate &stockInDate)
{
    ImportedRowStore store(database, stockInDate);
    if (store.begin()) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!store.add(static_cast<int>(i), rows.at(i)))
                break;
        }
    }
    return store.finish();
}

} // namespace

ImportReport storeImportedRows(Database &database, const QList<ImportRow> &rows,
                               const QDate &stockInDate)
{
    // Each call of the lambda builds a fresh store, so a repeated attempt starts from an empty
    // report, empty IDs and empty sites.
    return retryingConflicts(database,
                             [&] { return storeImportedRowsOnce(database, rows, stockInDate); });
}

ImportedRowStore::ImportedRowStore(Database &database, const QDate &stockInDate)
    : m_database(database), m_stockInTime(stockInTimeOf(stockInDate))
{}

ImportedRowStore::~ImportedRowStore()
{
    // The statement goes before the transaction it wrote in is rolled back.
    m_insert.reset();
    m_transaction.reset();
}

bool ImportedRowStore::begin()
{
    m_transaction = std::make_unique<Transaction>(m_database);
    // No BulkInsert is created on failure, so every later add() returns false.
    if (!m_transaction->isActive()) {
        m_report.storeError = m_database.lastError();
        return false;
    }
    m_insert = std::make_unique<BulkInsert>(m_database, tableName(LedgerTable::PendingLines),
                                            lineColumnNames(importedLineColumns()));
    m_insert->keepIds(&m_ids);
    return true;
}

bool ImportedRowStore::add(int index, const ImportRow &row)
{
    // Once writing has failed, or when begin() never succeeded, every further row is turned away.
    if (!m_report.storeError.isEmpty() || !m_insert)
        return false;
    if (isBlank(row.cells))
        return true;
    QString reason;
    const PurchaseLine line = lineOfCells(row.cells, m_stockInTime);
    if (!boundLineValues(line, LedgerTable::PendingLines, importedLineColumns(), &m_values,
                         &reason)) {
        // A refused row does not end the run: it is reported with its index and kept for its
        // message, and the next row follows.
        m_report.refused.append({index, reason});
        m_refusedRows.append(row);
        return true;
    }
    if (!m_insert->add(m_values)) {
        m_report.storeError = m_insert->lastError();
        return false;
    }
    ++m_report.stored;
    // The stored rows' sites decide whether the audit event names a site.
    m_sites.insert(line.site);
    return true;
}

bool ImportedRowStore::recordInTrail()
{
    // A run that stored nothing, for example one where every row was blank or refused, writes no
    // audit event.
    if (m_report.stored == 0)
        return true; // nothing changed
    AuditEvent event;
    event.action = AuditAction::Import;
    event.table = tableName(LedgerTable::PendingLines);
    event.recordIds = m_ids;
    event.count = m_report.stored;
    if (m_sites.size() == 1)
        event.site = *m_sites.cbegin();
    return recordAuditEvent(m_database, event, &m_report.storeError);
}

ImportReport ImportedRowStore::finish()
{
    // Rows still buffered in the insert are written only when no error has come before.
    if (m_report.storeError.isEmpty() && m_insert && !m_insert->flush())
        m_report.storeError = m_insert->lastError();
    m_insert.reset();
    if (m_report.storeError.isEmpty() && m_transaction)
        recordInTrail();
    if (m_report.storeError.isEmpty() && m_transaction && !m_transaction->commit())
        m_report.storeError = m_database.lastError();
    m_transaction.reset();
    // Only the stored count is cleared; any refusals stay in the report.
    if (!m_report.storeError.isEmpty())
        m_report.stored = 0; // the transaction rolls everything back
    return m_report;
}

bool unknownSites(Database &database, const QList<ImportRow> &rows, QSet<QString> *unknown)
{
    // The set is cleared before the read, so a failure leaves it empty. A row without a site cell
    // reads as an empty site, which counts as unknown unless an empty name is registered.
    unknown->clear();
    QStringList names;
    if (!readSiteNames(database, &names))
        return false;
    const QSet<QString> registered(names.cbegin(), names.cend());
    for (const ImportRow &row : rows) {
        const QString site = row.cells.value(SiteColumn);
        if (!registered.contains(site))
            unknown->insert(site);
    }
    return true;
}

} // namespace cxycg
