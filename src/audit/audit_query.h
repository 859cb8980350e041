#pragma once

#include "data/audit_trail.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Reading the trail of changes back: which rows a person asks for, a page of them at a time,
// newest first, and how each of their fields reads on the screen and in a workbook.
namespace cxycg {

class Database;

// Which rows of the trail to show. Each part is optional: an empty text or an absent date or
// action leaves that part out. The day range takes in the whole of both days.
struct AuditFilter {
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString operatorAccount; // 操作员 equals it
    QString site;            // 仓库名称 equals it
    QString issueNumber;     // 出库单号 equals it
    std::optional<AuditAction> action;

    // The conditions the store is asked with, every value bound.
    ColumnConditions conditions() const;
};

// How many rows of the trail a page holds: enough to fill a tall window, few enough to be read
// in a few milliseconds.
constexpr int auditPageSize = 200;

// The rows meeting the filter after the last one shown (from the newest for none), newest first,
// at most `limit` of them: the next page of a list. Newest first is by ID; with a day range by
// time and then ID, which walks the trail's index of times instead of sorting every row of the
// range for each page; the two orders differ only where a workstation's clock was behind
// another's. A page starts where the last one ended, so rows added meanwhile neither shift nor
// repeat it.
bool readAuditPage(Database &database, const AuditFilter &filter, const AuditRecord *lastShown,
                   int limit, QList<AuditRecord> *records, QString *error);

// How many rows meet the filter.
bool countAuditRecords(Database &database, const AuditFilter &filter, qint64 *count,
                       QString *error);

// The columns a person sees, in order, and each one's caption and text for a record.
enum class AuditShownColumn {
    Time,
    Operator,
    Workstation,
    Action,
    Table,
    RecordIds,
    IssueNumber,
    Site,
    Count,
    Changes,
};
constexpr int auditShownColumnCount = int(AuditShownColumn::Changes) + 1;
QString auditColumnCaption(AuditShownColumn column);
// The stored text of the column; the changes as stored, their JSON.
QString auditStoredText(const AuditRecord &record, AuditShownColumn column);

// The changes as a person reads them: "字段: 前 → 后" for each field, joined by the separator.
// A text that is not the trail's list of fields is shown as it is.
QString auditChangesText(const QString &stored, const QString &separator = QStringLiteral("; "));

} // namespace cxycg
