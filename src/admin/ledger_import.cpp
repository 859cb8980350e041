#include "admin/ledger_import.h"

#include "admin/admin_commands.h"
#include "data/database.h"
#include "data/purchase_change.h"
#include "data/session.h"
#include "exchange/history_import.h"
#include "exchange/workbook_reader.h"

#include <QDate>
#include <QDir>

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

    SheetContent sheet;
    const WorkbookReadResult read = readFirstSheet(file, &sheet);
    if (!read.ok()) {
        io.err << read.error << '\n';
        return ExitFailed;
    }
    const ImportPreview preview = previewRows(sheet, startRow);
    if (preview.rows.isEmpty()) {
        io.err << u"第一个工作表“%1”从第%2行起没有数据，未导入。\n"_s.arg(sheet.sheetName)
                      .arg(startRow);
        return ExitFailed;
    }

    Database database;
    if (!openStore(runDirectory, database, StoreUse::Ledger, io))
        return ExitFailed;
    QSet<QString> unknown;
    if (unknownSites(database, preview.rows, &unknown)) {
        for (const QString &site : std::as_const(unknown))
            io.out << u"注意：仓库名称“%1”不是已录入的仓库\n"_s.arg(site);
    }
    const ImportReport report = storeImportedRows(database, preview.rows, date);
    for (const RefusedRow &refused : report.refused)
        io.err << refusalText(preview.rows.at(refused.index), refused.reason) << '\n';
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
