#pragma once

#include "data/purchase_line.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Approval and reversal of purchase lines. Approval writes a line's sale figures and the
// approval fields, marks it approved, records the run's issue number and moves the approved
// lines from the pending table into the approved one; reversal clears the approval fields and
// moves the lines back. Each run is one transaction: the split re-insertion, the writes, the
// issue-number record, the moves and the run's one row in the trail of changes commit together
// or not at all, so a line is always in exactly one of the two tables, whatever happens to the
// process, and the trail holds a row for every run that committed a change and for no other.
namespace cxycg {

class Database;
class SplitStore;

// The approval window's boxes a run writes into every line.
struct ApprovalBoxes {
    QDateTime issueDate;   // written as its date part
    QDateTime paymentDate; // written as its date part
    QString paymentRemark; // approval only; written trimmed
    bool fixedAsset = false;
    QDateTime changeDate; // the day the window was opened: the split lines' change date
};

enum class RunOutcome {
    Done,
    // Refusals: nothing is written, the split rows wait.
    LineMissing,      // single run: no line with the ID in the table the run reads
    SalePriceMissing, // single approval: the line has no sale price
    IdMissing,        // batch run: a grid row names no ID
    // The store failed; nothing of the run is kept.
    Failed,
};

struct RunResult {
    RunOutcome outcome = RunOutcome::Failed;
    QString issueNumber;         // approval: the number the run recorded
    int linesWritten = 0;        // lines of the grid the run approved or reversed
    int linesMoved = 0;          // rows moved between the tables, earlier leftovers included
    int splitLinesAdded = 0;     // pending lines the split rows of the approved lines added
    QList<int> settledSplitRows; // the split rows this run settled
    QString error;               // the store's words when Failed
};

// The texts of the refusals, for the message boxes.
QString refusalMessage(RunOutcome outcome);

// The runs take the lines of the approval grid with their cells as they stand, edited ones
// included: the ID (0 when the grid row names none), goods name, goods specification, quantity,
// prices, amounts and remark.

// Approves one line: takes the next issue number, writes the missing quantities of the line's
// split rows back as pending lines (see SplitStore::reinsert), writes the line and records the
// number, then moves every approved line of the pending table. The split rows it settled are
// forgotten once the run has committed.
RunResult approveLine(Database &database, SplitStore &splits, const PurchaseLine &line,
                      const ApprovalBoxes &boxes);

// Approves every line with a sale price, all under one issue number, which is recorded even
// when no line was approved; the split rows of the approved lines are settled as above.
RunResult approveLines(Database &database, SplitStore &splits, const QList<PurchaseLine> &lines,
                       const ApprovalBoxes &boxes);

// Reverses one approved line (its quantity stays as stored) and moves it back.
RunResult reverseLine(Database &database, const PurchaseLine &line, const ApprovalBoxes &boxes);

// Reverses every line, quantities included, and moves them back.
RunResult reverseLines(Database &database, const QList<PurchaseLine> &lines,
                       const ApprovalBoxes &boxes);

} // namespace cxycg
