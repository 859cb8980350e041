/*
 * Builds an audit filter from the command's day and operator options and checks the output file
 * name. Only then does it open the store for ledger use, which brings it up to date, and it hands
 * the filtered audit rows to the shared workbook writer, whose exit code it returns.
 */
#include "admin/audit_export.h"

#include "admin/admin_commands.h"
#include "admin/ledger_export.h"
#include "audit/audit_rows.h"
#include "data/database.h"

#include <QDir>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

// The day an option names, when it is given; false, said on io.err, when it is not a day.
bool readDayOption(const AdminArguments &arguments, const QString &option,
                   std::optional<QDate> *day, AdminIo &io)
{
    // An absent option leaves the optional day empty and counts as success.
    if (!arguments.values.contains(option))
        return true;
    const QString text = arguments.values.value(option);
    // Text that does not parse in this exact form, or names no real day, gives an invalid QDate.
    const QDate read = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (!read.isValid()) {
        io.err << u"%1 须为 YYYY-MM-DD 形式的日期，给出的是“%2”\n"_s.arg(option, text)
               << adminUsage();
        return false;
    }
    *day = read;
    return true;
}

} // namespace

int auditExportCommand(const AdminArguments &arguments, AdminIo &io)
{
    AuditFilter filter;
    if (!readDayOption(arguments, u"--from"_s, &filter.from, io) ||
        !readDayOption(arguments, u"--to"_s, &filter.to, io))
        return ExitUsage;
    // Without --operator, value() gives an empty string.
    filter.operatorAccount = arguments.values.value(u"--operator"_s);
    const QString runDirectory = QDir(arguments.operands.at(0)).absolutePath();
    const QString file = QDir(arguments.operands.at(1)).absolutePath();
    // The file name is judged before the store is opened, so a refused name never opens or
    // upgrades the store.
    if (const int refused = workbookFileRefusal(file, io); refused != ExitOk)
        return refused;
    Database database;
    if (!openStore(runDirectory, database, StoreUse::Ledger, io))
        return ExitFailed;
    const AuditRows rows(database, filter);
    // Rows that could not be read end the command before any workbook is written.
    if (!rows.isReady()) {
        io.err << u"无法读取审计记录：%1\n"_s.arg(rows.error());
        return ExitFailed;
    }
    return writeWorkbook(rows, auditTable().stored().name(), file, io);
}

} // namespace cxycg
