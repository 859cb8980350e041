#pragma once

#include "data/audit_trail.h"
#include "data/database.h"
#include "data/sql_dialect.h"

#include <QList>
#include <QString>

// Rows of the trail of changes for the tests that read it back. The trail's own writer stamps
// each row with the time it is written; these rows carry the times a test needs, so they are
// added through the trail's record table, as a row written on that day would be stored.
namespace cxycg::testing {

inline AuditRecord auditRow(const char *time, const QString &operatorAccount, const QString &site,
                            AuditAction action, const QString &issueNumber = {})
{
    AuditRecord record;
    record.time = SqlDialect::dateFromStored(QString::fromLatin1(time));
    record.operatorAccount = operatorAccount;
    record.workstation = QStringLiteral("前台");
    record.action = auditActionText(action);
    record.table = QStringLiteral("采购出入库");
    record.recordIds = QStringLiteral("1-3,7");
    record.issueNumber = issueNumber;
    record.site = site;
    record.count = 4;
    record.changes = auditFieldsText(
        {{QStringLiteral("审批签名"), QStringLiteral("未审批"), QStringLiteral("已审批")}});
    return record;
}

// Adds the rows in order, so their IDs run in that order; answers the IDs.
inline QList<qint64> addAuditRows(Database &database, const QList<AuditRecord> &records)
{
    QList<qint64> ids;
    for (const AuditRecord &record : records) {
        qint64 id = 0;
        QString error;
        if (!auditTable().insert(database, record, &id, &error))
            qFatal("cannot add a row to the trail: %s", qPrintable(error));
        ids << id;
    }
    return ids;
}

// Writes `count` changes through the trail's writer in one transaction, the operators taking
// turns from the list.
inline void writeAuditEvents(Database &database, int count, const QStringList &operators)
{
    Transaction transaction(database);
    for (int i = 0; i < count; ++i) {
        AuditEvent event;
        event.action = AuditAction::Correction;
        event.table = QStringLiteral("采购出入库");
        event.recordIds = {i + 1};
        event.operatorAccount = operators.at(i % operators.size());
        event.fields = {{QStringLiteral("商品数量"), QString::number(i), QString::number(i + 1)}};
        QString error;
        if (!recordAuditEvent(database, event, &error))
            qFatal("cannot write the trail: %s", qPrintable(error));
    }
    if (!transaction.commit())
        qFatal("cannot commit the trail: %s", qPrintable(database.lastError()));
}

} // namespace cxycg::testing
