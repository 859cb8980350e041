#pragma once

#include "exchange/workbook_reader.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

// The import of purchase history from a workbook: which rows of the first sheet become list
// rows, how a row becomes a pending purchase line, and storing them all at once. No widgets:
// the history import window and cxycg-admin import both work through here.
namespace cxycg {

class Database;
struct PurchaseLine;

// The sheet's columns, left to right, as a row brings them.
enum ImportColumn {
    SiteColumn,           // 仓库名称
    GoodsNameColumn,      // 商品名称
    SpecificationColumn,  // 商品规格
    UnitColumn,           // 商品单位
    QuantityColumn,       // 商品数量, stored as its plain number text
    PurchasePriceColumn,  // 采购单价, likewise
    PurchaseAmountColumn, // 采购金额
    RemarkColumn,         // 备注
    DeliveryNumberColumn, // CD单号
    importColumnCount
};

// The column titles a list shows before any file is read.
QStringList defaultImportTitles();

// One row of the list: its row number in the sheet and its cells.
struct ImportRow {
    int sheetRow = 0;
    QStringList cells;
};

struct ImportPreview {
    // The sheet's row 1 as titles, one per column of the widest row; a column whose title cell
    // is empty is titled by its letter.
    QStringList titles;
    // The rows from the start row on (row numbers count from 1; 0 and 1 both take every row,
    // the title row too). Wholly empty rows are never rows of the list.
    QList<ImportRow> rows;
};

ImportPreview previewRows(const SheetContent &sheet, int startRow);

// The line a row stores: the texts as read, the quantity and purchase price as their plain
// number texts (a text that is no number is 0), the stock-in date, pending; every other column
// empty. Missing cells of a short row read as empty.
PurchaseLine importedLine(const QStringList &cells, const QDate &stockInDate);

// "第5行（一号工地 | 螺丝 | …）", the row as a message names it.
QString rowDescription(const ImportRow &row);

struct RefusedRow {
    int index = 0; // in the rows given
    QString reason;
};

struct ImportReport {
    int stored = 0;
    // Rows whose texts the table cannot hold (too long, a number out of range); the other rows
    // are stored without them.
    QList<RefusedRow> refused;
    // Set when the store failed: then nothing at all was stored.
    QString storeError;

    // Whether every row was stored.
    bool complete() const { return storeError.isEmpty() && refused.isEmpty(); }
};

// Checks every row, then stores the rows that passed as pending lines in one transaction: the
// store holds either all of them or, when it fails or the process dies part way, none. Wholly
// empty rows are skipped. The stored rows are one row of the trail of changes, written by the
// same transaction: their IDs, how many, and their site when they all have the same one.
ImportReport storeImportedRows(Database &database, const QList<ImportRow> &rows,
                               const QDate &stockInDate);

class BulkInsert;
class Transaction;

// Stores rows as pending lines as they come, all in one transaction, so that rows read from a
// sheet one by one are stored without the sheet ever being held: each row is checked, bound and
// written as it is added. What storeImportedRows() does for rows already in a list.
class ImportedRowStore {
public:
    ImportedRowStore(Database &database, const QDate &stockInDate);
    ~ImportedRowStore(); // rolls back what finish() did not commit
    ImportedRowStore(const ImportedRowStore &) = delete;
    ImportedRowStore &operator=(const ImportedRowStore &) = delete;

    // Begins the transaction; false (with the report's storeError) when the store refused.
    bool begin();
    // The next row, the index-th given; a wholly empty row is skipped, a row the table cannot
    // hold refused and kept for its message. False once writing failed: then nothing is stored.
    bool add(int index, const ImportRow &row);
    // Writes the rows not yet written, records them in the trail of changes and commits.
    ImportReport finish();

    // The refused rows themselves, in the order of the report's refusals.
    const QList<ImportRow> &refusedRows() const { return m_refusedRows; }

private:
    // The run's one row in the trail, when it stored any row; false (with the report's
    // storeError) when it could not be written.
    bool recordInTrail();

    Database &m_database;
    QDateTime m_stockInTime;
    std::unique_ptr<Transaction> m_transaction;
    std::unique_ptr<BulkInsert> m_insert;
    QVariantList m_values;
    ImportReport m_report;
    QList<ImportRow> m_refusedRows;
    QList<qint64> m_ids;   // of the rows stored
    QSet<QString> m_sites; // of the rows stored
};

// "写入数据失败，原因为：" with the row and the reason.
QString refusalText(const ImportRow &row, const QString &reason);

// The sites of the rows that are not registered site names (an empty site counts as unknown).
// False when the store failed (its words in lastError()).
bool unknownSites(Database &database, const QList<ImportRow> &rows, QSet<QString> *unknown);

} // namespace cxycg
