#pragma once

#include "data/audit_trail.h"
#include "data/database.h"
#include "data/sql_dialect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QSysInfo>

// Reading the trail of changes in tests: each row as one line of text, so a test compares the
// rows a change wrote with the ones it expects and a difference shows which column differs.
namespace cxycg::testing {

// A row as a line: action, operator, table, record IDs, issue number, site, count and the fields
// as the trail stores them, joined by "|". The time and the workstation are left out.
inline QString trailLine(AuditAction action, const QString &operatorAccount, const QString &table,
                         const QString &recordIds, const QString &site, qint64 count,
                         const AuditFields &fields)
{
    return QStringList{
        auditActionText(action), operatorAccount,        table, recordIds, QString(), site,
        QString::number(count),  auditFieldsText(fields)}
        .join(u'|');
}

inline QList<AuditRecord> trailRows(Database &database)
{
    QList<AuditRecord> records;
    QString error;
    if (!auditTable().readAll(database, &records, &error))
        qFatal("cannot read the trail: %s", qPrintable(error));
    return records;
}

// Every row of the trail as a line, in the order written.
inline QStringList trailLines(Database &database)
{
    QStringList lines;
    for (const AuditRecord &record : trailRows(database)) {
        lines << QStringList{record.action,
                             record.operatorAccount,
                             record.table,
                             record.recordIds,
                             record.issueNumber,
                             record.site,
                             QString::number(record.count),
                             record.changes}
                     .join(u'|');
    }
    return lines;
}

// Makes the store refuse every new row of the trail, as a store failing at the trail's write
// would: the change written before it in the transaction must not stay either.
inline void refuseTrailRows(Database &database)
{
    const QString table = SqlDialect::quoted(auditTable().stored().name());
    QStringList sql;
    if (database.dialect().backend() == Backend::Sqlite) {
        sql << QStringLiteral("CREATE TRIGGER refuse_trail BEFORE INSERT ON %1 "
                              "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                   .arg(table);
    } else {
        sql << QStringLiteral("CREATE OR REPLACE FUNCTION refuse_trail() RETURNS trigger "
                              "LANGUAGE plpgsql AS "
                              "$$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$")
            << QStringLiteral("CREATE TRIGGER refuse_trail BEFORE INSERT ON %1 "
                              "FOR EACH ROW EXECUTE FUNCTION refuse_trail()")
                   .arg(table);
    }
    for (const QString &statement : std::as_const(sql)) {
        if (!database.execute(statement))
            qFatal("cannot make the trail refuse: %s", qPrintable(database.lastError()));
    }
}

// "operator|workstation|action|table|IDs|issue number|site|count": every column but the ID,
// the time and the fields.
inline QString trailRowText(const AuditRecord &record)
{
    return QStringList{
        record.operatorAccount, record.workstation, record.action, record.table,
        record.recordIds,       record.issueNumber, record.site,   QString::number(record.count)}
        .join(u'|');
}

// The row a change on this workstation should write, as trailRowText() gives it.
inline QString expectedTrailRow(const QString &operatorAccount, AuditAction action,
                                const QString &table, const QString &ids,
                                const QString &issueNumber, const QString &site, qint64 count)
{
    return QStringList{operatorAccount,
                       QSysInfo::machineHostName(),
                       auditActionText(action),
                       table,
                       ids,
                       issueNumber,
                       site,
                       QString::number(count)}
        .join(u'|');
}

// The row's fields as "name|before|after", in the order written.
inline QStringList trailFieldTexts(const AuditRecord &record)
{
    QStringList texts;
    for (const AuditField &field : auditFieldsFromText(record.changes))
        texts << field.name + u'|' + field.before + u'|' + field.after;
    return texts;
}

} // namespace cxycg::testing
