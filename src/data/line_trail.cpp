/*
 * Collects, over a run of many lines, which stored values each of the three state columns held
 * before and after a change, and turns them into audit fields. The run calls add() once per line
 * with that line's before and after state. It calls fields() after the last add(), because only
 * then do the flags cover the whole run. The free helpers build a move's ID field and pick a run's
 * shared site or issue number.
 */
#include "data/line_trail.h"

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

// The stored text of the column's value at a place of its vocabulary (None, or the first state,
// first).
QString stateValueText(LineColumn column, int place)
{
    // Any column other than Approval and Asset is treated as the payment column, which is the
    // third of the Column entries.
    switch (column) {
    case LineColumn::Approval:
        return stateText(static_cast<ApprovalState>(place));
    case LineColumn::Asset:
        return stateText(static_cast<AssetClass>(place));
    default:
        return stateText(static_cast<PaymentState>(place));
    }
}

// A place is the enum's underlying number, used directly as the index into the three-slot before
// and after arrays.
int statePlace(const LineState &state, LineColumn column)
{
    switch (column) {
    case LineColumn::Approval:
        return static_cast<int>(state.approval);
    case LineColumn::Asset:
        return static_cast<int>(state.asset);
    default:
        return static_cast<int>(state.payment);
    }
}

// Places are visited from 0 up, so the texts follow vocabulary order; for example, places 0 and 2
// held give the first text, "/", then the third text.
QString valuesText(LineColumn column, const std::array<bool, 3> &held)
{
    QStringList texts;
    for (int place = 0; place < int(held.size()); ++place) {
        if (held.at(place))
            texts << stateValueText(column, place);
    }
    return texts.join(u'/');
}

} // namespace

void LineStateChanges::add(const LineState &before, const LineState &after)
{
    for (Column &column : m_columns) {
        const int was = statePlace(before, column.column);
        const int now = statePlace(after, column.column);
        // A line that left this column alone marks nothing, so its value shows in neither list.
        // For example, one line moved from 0 to 1 and another from 2 to 1 give before {0, 2} and
        // after {1}.
        if (was == now)
            continue;
        column.before[was] = true;
        column.after[now] = true;
        column.changed = true;
    }
}

AuditFields LineStateChanges::fields() const
{
    AuditFields fields;
    for (const Column &column : m_columns) {
        if (column.changed) {
            fields.append({lineColumnName(column.column), valuesText(column.column, column.before),
                           valuesText(column.column, column.after)});
        }
    }
    return fields;
}

AuditField movedIdsField(const QList<qint64> &oldIds, const QList<qint64> &newIds)
{
    return {lineColumnName(LineColumn::Id), idRangesText(oldIds), idRangesText(newIds)};
}

// Given {"A", "A"} this returns "A"; given {"A", "B"} or no texts, it returns an empty text.
QString sharedText(const QList<QString> &texts)
{
    if (texts.isEmpty())
        return {};
    const QString &first = texts.constFirst();
    for (const QString &text : texts) {
        if (text != first)
            return {};
    }
    return first;
}

} // namespace cxycg
