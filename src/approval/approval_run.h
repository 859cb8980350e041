#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// Approval and reversal of purchase lines. Approval writes a line's sale figures and the
// approval fields, marks it approved, records the run's issue number and moves the approved
// lines from the pending table into the approved one; reversal clears the approval fields and
// moves the lines back. Each run is one transaction: the split re-insertion, the writes, the
// issue-number record and the moves commit together or not at all, so a line is always in
// exactly one of the two tables, whatever happens to the process.
namespace cxycg {

class Database;
class SplitStore;

// A line of the approval grid with its cells as they stand, edited ones included.
struct ApprovalLine {
    qint64 id = 0; // 0 when the grid row names no ID
    QString goodsName;
    QString specification;
    QString quantity;
    QString purchasePrice;
    QString salePrice;
    QString purchaseAmount;
    QString saleAmount;
    QString remark;
};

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
    // Refusals: the split lines are re-inserted, nothing else is written.
    LineMissing,      // single run: no line with the ID in the table the run reads
    SalePriceMissing, // single approval: the line has no sale price
    IdMissing,        // batch run: a grid row names no ID
    // The store failed; nothing of the run is kept.
    Failed,
};

struct RunResult {
    RunOutcome outcome = RunOutcome::Failed;
    QString issueNumber;     // approval: the number the run recorded
    int linesWritten = 0;    // lines of the grid the run approved or reversed
    int linesMoved = 0;      // rows moved between the tables, earlier leftovers included
    int splitLinesAdded = 0; // split rows re-inserted as pending lines (the split count)
    QString error;           // the store's words when Failed
};

// The texts of the refusals, for the message boxes.
QString refusalMessage(RunOutcome outcome);

// Approves one line: re-inserts the split rows, takes the next issue number, writes the line
// and records the number, then moves every approved line of the pending table. The split store
// is emptied once the run has committed.
RunResult approveLine(Database &database, SplitStore &splits, const ApprovalLine &line,
                      const ApprovalBoxes &boxes);

// Approves every line with a sale price, all under one issue number, which is recorded even
// when no line was approved.
RunResult approveLines(Database &database, SplitStore &splits, const QList<ApprovalLine> &lines,
                       const ApprovalBoxes &boxes);

// Reverses one approved line (its quantity stays as stored) and moves it back.
RunResult reverseLine(Database &database, const ApprovalLine &line, const ApprovalBoxes &boxes);

// Reverses every line, quantities included, and moves them back.
RunResult reverseLines(Database &database, const QList<ApprovalLine> &lines,
                       const ApprovalBoxes &boxes);

// The issue number the next approval will take, for the window to show; empty when the store
// failed.
QString upcomingIssueNumber(Database &database);

} // namespace cxycg
