#pragma once

#include "data/purchase_line.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The split rows a reduced quantity leaves behind. When a delivery arrives short, the manager
// lowers a line's quantity before approving it; the missing quantity is kept here as a split row
// and written back as a new pending line by the approval that approves the lowered line, so it
// is approved when the rest arrives. The store lives for the whole program run, not for one
// window.
//
// Whatever happens between the change and the approval (the window closed and opened again, the
// grid refilled, the quantity changed once more), the approved quantity and the quantities
// written back add up to the quantity the line had before the change: the split rows of a line
// are settled against the line's stored quantity when the line is approved.
namespace cxycg {

class Database;

// What an approval's re-insertion did: the split rows it settled, forgotten once the run has
// committed, and the pending lines it added.
struct Reinsertion {
    QList<int> settledRows;
    int linesAdded = 0;
};

// How much a quantity change leaves missing: the old quantity less the new, both read by the
// number-from-text rule (a text that is no number reads as 0). A change is a reduction, and
// records a split row, only when this exceeds reductionThreshold.
double missingQuantity(const QString &oldQuantity, const QString &newQuantity);

// Whether a typed quantity is a number of its own, not below 0 (blanks around it and full-width
// digits allowed): a text such as "abc" would otherwise read as 0 and be stored as it stands.
bool isQuantityText(const QString &text);
inline constexpr double reductionThreshold = 0.0000001;

class SplitStore {
public:
    static constexpr int rowCount = 600;

    // The refusal shown when every row is taken.
    static QString fullMessage();

    // Records the missing quantity of the lowered line (the upper-grid row as it stands after
    // the change, its ID the line's) as the next split row: the pending line the missing part
    // makes, with the lowered line's site, stock-in date, delivery number, goods, unit, prices
    // and remark, the missing quantity, and the amounts of that quantity at the line's prices
    // (empty where a price is empty). Marks a re-insertion as due. False, with nothing changed,
    // when every row is taken.
    bool record(const PurchaseLine &lowered, double missing);

    // Settles the split rows of the lines an approval approves, before the lines are written,
    // in a transaction of its own (a savepoint of the approval's): the line's stored quantity less
    // the quantity approved is what goes missing. When the line's split rows add up to it, each
    // becomes a new pending line as recorded; when they do not (the quantity was changed again, or
    // the grid shows the stored quantity once more), one pending line of the missing quantity is
    // written from the approved line's cells, or none when nothing is missing. The rows of lines
    // this approval does not approve stay. The change date is the day the approval window was
    // opened. The lines written back are one row of the trail of changes, with their IDs and
    // the issue number of the approval that settled them. The store itself is left as it was, so
    // a run that rolls back keeps its split rows: call forget() once the transaction has
    // committed. False when the store failed; *error holds its words.
    bool reinsert(Database &database, const QList<PurchaseLine> &approved,
                  const QDateTime &changeDate, const QString &issueNumber, Reinsertion *done,
                  QString *error) const;

    // Drops the rows a committed re-insertion settled; the rows left move up, so recording
    // goes on after them.
    void forget(const QList<int> &rows);

    // The missing part a row recorded, as the pending line it is written back as (its change
    // date is the approval's). index is below usedRowCount().
    const PurchaseLine &row(int index) const { return m_rows.at(index).missingPart; }
    int usedRowCount() const { return int(m_rows.size()); }
    // The reductions recorded since the last re-insertion.
    int splitCount() const { return m_splitCount; }
    bool isReinsertionDue() const { return m_reinsertionDue; }

private:
    struct Row {
        qint64 lineId = 0; // the line whose quantity was lowered
        PurchaseLine missingPart;
    };

    QList<Row> m_rows;
    int m_splitCount = 0;
    bool m_reinsertionDue = false;
};

} // namespace cxycg
