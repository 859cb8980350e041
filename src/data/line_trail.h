#pragma once

#include "data/audit_trail.h"
#include "data/purchase_line.h"

#include <QList>
#include <QString>
#include <array>

// What the trail of changes keeps of changes to purchase lines, beyond what every record shares:
// a line as a whole (added or removed), the states a run moved many lines through, and the IDs a
// move between the two tables gave its lines.
namespace cxycg {

// The state columns (审批签名, 变更资产, 回款情况) that a run over many lines changed, one field
// each, so the run's one row says what it did to all of them. A field's before and after are the
// stored texts; where the lines changed held, or were given, different texts, those texts joined
// by "/" in the order of the vocabulary (the empty text first). Columns no line changed are left
// out.
class LineStateChanges {
public:
    void add(const LineState &before, const LineState &after);
    AuditFields fields() const;

private:
    struct Column {
        LineColumn column;
        // Which of the column's stored values the changed lines held before and after, by the
        // value's place in its vocabulary.
        std::array<bool, 3> before{};
        std::array<bool, 3> after{};
        bool changed = false;
    };
    std::array<Column, 3> m_columns{Column{LineColumn::Approval}, Column{LineColumn::Asset},
                                    Column{LineColumn::Payment}};
};

// The IDs lines left behind in one table and were given in the other, as the field "ID", both as
// ranges. A move keeps the lines' order, so the n-th ID of the one names the same line as the n-th
// of the other.
AuditField movedIdsField(const QList<qint64> &oldIds, const QList<qint64> &newIds);

// The one text all the given ones share, or an empty one when they differ (or there are none):
// the site or the issue number of a run's row.
QString sharedText(const QList<QString> &texts);

} // namespace cxycg
