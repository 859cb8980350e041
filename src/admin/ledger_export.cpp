#include "admin/ledger_export.h"

#include "admin/admin_commands.h"
#include "admin/ledger_line_rows.h"
#include "data/database.h"
#include "exchange/spreadsheet_export.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

std::optional<LedgerTable> tableNamed(const QString &name)
{
    if (name == u"pending"_s)
        return LedgerTable::PendingLines;
    if (name == u"approved"_s)
        return LedgerTable::ApprovedLines;
    return std::nullopt;
}

// The system's text for an error number, as Qt's file classes give it.
QString errorNumberText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString writeFailureText(const QString &file, const QString &systemText)
{
    static const std::pair<int, const char16_t *> meanings[] = {
        {ENOENT, u"目录不存在"},     {ENOTDIR, u"目录不存在"}, {EACCES, u"没有写入权限"},
        {EPERM, u"没有写入权限"},    {EROFS, u"文件系统只读"}, {ENOSPC, u"磁盘已满"},
        {EDQUOT, u"磁盘配额已用完"},
    };
    QString reason = systemText;
    for (const auto &[error, meaning] : meanings) {
        if (systemText == errorNumberText(error)) {
            reason = QString::fromUtf16(meaning);
            break;
        }
    }
    return u"无法写入文件“%1”：%2"_s.arg(file, reason);
}

int exportCommand(const AdminArguments &arguments, AdminIo &io)
{
    // export RUNDIR --table T [--site S] FILE
    const std::optional<LedgerTable> table = tableNamed(arguments.values.value(u"--table"_s));
    if (!table) {
        io.err << u"--table 须为 pending 或 approved\n"_s << adminUsage();
        return ExitUsage;
    }
    const QString site = arguments.values.value(u"--site"_s);
    const QString runDirectory = QDir(arguments.operands.at(0)).absolutePath();
    const QString file = QDir(arguments.operands.at(1)).absolutePath();
    if (const int refused = workbookFileRefusal(file, io); refused != ExitOk)
        return refused;
    Database database;
    if (!openStore(runDirectory, database, StoreUse::Ledger, io))
        return ExitFailed;
    // The export reads each page of the table once. The cache the ledger's connection has,
    // grown with the file for the lists that read their pages again and again, would only have
    // every page read allocated and kept; SQLite's usual small one serves a single pass.
    if (database.dialect().backend() == Backend::Sqlite)
        database.execute(u"PRAGMA cache_size = -2000"_s);
    const LedgerLineRows rows(database, *table, site);
    if (!rows.isReady()) {
        io.err << u"无法读取明细：%1\n"_s.arg(rows.error());
        return ExitFailed;
    }
    return writeWorkbook(rows, site.isEmpty() ? tableName(*table) : site, file, io);
}

int workbookFileRefusal(const QString &file, AdminIo &io)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix != u"xls"_s && suffix != u"xlsx"_s) {
        io.err << u"导出失败：不能导出为“%1”：文件名须以 .xls 或 .xlsx 结尾\n"_s.arg(file);
        return ExitUsage;
    }
    // Said before the ledger is read: the system's words for it would only be "No such file".
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir()) {
        io.err << u"导出失败：%1\n"_s.arg(writeFailureText(file, errorNumberText(ENOENT)));
        return ExitFailed;
    }
    return ExitOk;
}

int writeWorkbook(const RowSource &rows, const QString &sheetName, const QString &file, AdminIo &io)
{
    const ExportResult result = exportRows(rows, sheetName, file);
    if (result.outcome != ExportOutcome::Written) {
        // A refusal says why in our own words; a failure of the file system in the system's.
        io.err << u"导出失败：%1\n"_s.arg(result.outcome == ExportOutcome::Refused
                                              ? result.error
                                              : writeFailureText(file, result.error));
        return ExitFailed;
    }
    io.out << u"已导出 %1 行到 %2\n"_s.arg(rows.rowCount()).arg(file);
    return ExitOk;
}

} // namespace cxycg
