#pragma once

#include "audit/audit_query.h"
#include "data/database.h"
#include "data/row_source.h"

#include <QSqlQuery>
#include <QStringList>

namespace cxycg {

// The rows of the trail meeting a filter, oldest first, as a workbook export reads them: one
// after the other, by one forward-only query, so a million rows never sit in memory. The count
// and the rows are read within one snapshot of the store, so rows written meanwhile change
// neither. Each cell is the stored text, the changes as their stored list of fields.
class AuditRows : public RowSource {
public:
    AuditRows(Database &database, const AuditFilter &filter);
    AuditRows(const AuditRows &) = delete;
    AuditRows &operator=(const AuditRows &) = delete;

    bool isReady() const { return m_ready; }
    const QString &error() const { return m_error; }

    int rowCount() const override { return m_rows; }
    int columnCount() const override { return auditShownColumnCount; }
    QString caption(int column) const override;
    int columnWidth(int column) const override;
    // Rows are to be asked for in order; a row before the current one is no longer there.
    QString text(int row, int column) const override;

private:
    Transaction m_snapshot;
    mutable QSqlQuery m_query;
    mutable int m_current = -1;
    mutable QStringList m_texts;
    int m_rows = 0;
    bool m_ready = false;
    QString m_error;
};

} // namespace cxycg
