#include "admin/ledger_import.h"

#include "admin/admin_commands.h"
#include "data/conflict_retry.h"
#include "data/database.h"
#include "data/purchase_change.h"
#include "data/session.h"
#include "exchange/history_import.h"
#include "exchange/read_ahead.h"
#include "exchange/workbook_reader.h"
#include "masterdata/site_list.h"

#include <QDate>
#include <QDir>
#include <memory>

namespace cxycg {

using namespace Qt::StringLiterals;

int importCommand(const AdminArguments &arguments, AdminIo &io)
{
    // import RUNDIR FILE [--date YYYY-MM-DD] [--start-row N]
    QDate date = QDate::currentDate();
    int startRow = 2;
    if (arguments.values.contains(u"--date"_s)) {
        const QString text = arguments.values.value(u"--date"_s);
        date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid()) {
            io.err << u"日期无效：%1（应为 YYYY-MM-DD）\n"_s.arg(text);
            return ExitUsage;
        }
    }
    if (arguments.values.contains(u"--start-row"_s)) {
        const QString text = arguments.values.value(u"--start-row"_s);
        bool ok = false;
        startRow = text.toInt(&ok);
        if (!ok || startRow < 0) {
            io.err << u"开始行号无效：%1\n"_s.arg(text);
            return ExitUsage;
        }
    }
    const QStringList &operands = arguments.operands;
    const QString runDirectory = QDir(operands.at(0)).absolutePath();
    const QString file = QDir(operands.at(1)).absolutePath();

    // The rows are stored as they are read, so a sheet of any length takes the memory of a few
    // rows; the reading runs on a thread of its own beside the storing.
    // The store is opened at the first row to import, so a file that cannot be read, or holds
    // nothing to import, is told before the store is touched; a read failing part way leaves
    // the transaction to roll back, so the ledger holds either every row or none.
    Database database;
    bool storeRefused = false;
    QSet<QString> registeredSites;
    bool sitesRead = false;
    QString sheetName;
    std::unique_ptr<ImportedRowStore> store;
    QSet<QString> unknown;
    WorkbookReadResult read;
    const auto importOnce = [&] {
        store.reset();
        unknown.clear();
        int index = 0;
        read = readFirstSheetRowsAhead(file, &sheetName, [&](SheetRow &&sheetRow) {
            if (sheetRow.number < startRow)
                return true;
            if (!store) {
                if (!database.isOpen() &&
                    !openStore(runDirectory, database, StoreUse::Ledger, io)) {
                    storeRefused = true;
                    return false;
                }
                QStringList names;
                sitesRead = readSiteNames(database, &names);
                registeredSites = QSet<QString>(names.cbegin(), names.cend());
                store = std::make_unique<ImportedRowStore>(database, date);
                if (!store->begin())
                    return false;
            }
            // The cells shared, not taken: the reader frees them on its own thread.
            const ImportRow row{sheetRow.number, sheetRow.cells};
            const QString site = row.cells.value(SiteColumn);
            if (!registeredSites.contains(site))
                unknown.insert(site);
            return store->add(index++, row);
        });
        if (!read.ok() && read.failure != WorkbookFailure::Stopped) {
            store.reset(); // rolls back the rows stored before the failure
            return ImportReport();
        }
        return store ? store->finish() : ImportReport();
    };
    const ImportReport report = retryingConflicts(database, importOnce);
    if (storeRefused)
        return ExitFailed;
    if (!read.ok() && read.failure != WorkbookFailure::Stopped) {
        io.err << read.error << '\n';
        return ExitFailed;
    }
    if (!store) {
        io.err << u"第一个工作表“%1”从第%2行起没有数据，未导入。\n"_s.arg(sheetName).arg(startRow);
        return ExitFailed;
    }
    if (sitesRead) {
        for (const QString &site : std::as_const(unknown))
            io.out << u"注意：仓库名称“%1”不是已录入的仓库\n"_s.arg(site);
    }
    for (qsizetype i = 0; i < report.refused.size(); ++i)
        io.err << refusalText(store->refusedRows().at(i), report.refused.at(i).reason) << '\n';
    if (!report.storeError.isEmpty()) {
        io.err << u"写入数据失败，原因为：%1\n未导入任何行。\n"_s.arg(report.storeError);
        return ExitFailed;
    }
    if (report.stored > 0) {
        Session session;
        session.runDirectory = runDirectory;
        QString error;
        if (!announcePurchaseChange(session, database, &error))
            io.err << u"无法写入设置文件中的变更计数：%1\n"_s.arg(error);
    }
    io.out << u"已导入 %1 行到未审批明细（入库日期 %2），未导入 %3 行\n"_s.arg(report.stored)
                  .arg(date.toString(Qt::ISODate))
                  .arg(report.refused.size());
    return report.complete() ? ExitOk : ExitFailed;
}

} // namespace cxycg
