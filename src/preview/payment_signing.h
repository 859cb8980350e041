#pragma once

#include <QList>
#include <QString>

// The signing of the approval preview: every listed line is marked a fixed asset or a
// consumable, paid or unpaid, in one transaction. No widgets.
namespace cxycg {

class Database;

enum class SigningChange { FixedAsset, Consumable, Paid, Unpaid };

// The question asked before a change ("变更固定资产", "已收款[红色]", ...) and the note after it.
QString signingQuestion(SigningChange change);
// The question with how many lines it changes: all the listed ones, not the selected one, which
// the short question alone does not say.
QString signingConfirmation(SigningChange change, qsizetype listed);
QString signingDoneText(SigningChange change);

struct SigningOutcome {
    int changed = 0;
    // Listed lines no longer among the approved ones: reversed (or removed) on another
    // workstation since the list was read.
    int gone = 0;
    // The signing was refused because another program or workstation held the database (or
    // the lines) locked for longer than signingLockWait; nothing was written.
    bool busy = false;
};

// The note after a change: the done text, and when some lines were gone, how many changed and
// how many were no longer there.
QString signingResultText(SigningChange change, const SigningOutcome &outcome);

// What the window says when the signing found the database locked by another program.
QString signingBusyText();

// How long a signing waits for another program or workstation to let go of what it writes
// before it gives up: short, for the window that signs stands still while it waits.
constexpr int signingLockWait = 50; // milliseconds

// How many IDs one statement binds: well under the bound-value limits of both stores, and
// large enough that 100,000 lines take 200 statements.
constexpr int signingChunkSize = 500;

// Writes the change into every listed approved line: `UPDATE … WHERE "ID" IN (…) AND 审批签名 =
// '已审批'`, the IDs bound a chunk at a time, all in one transaction. A listed line that is gone
// changes nothing and stops nothing; *outcome counts both. False when the store failed: nothing
// is changed and *error holds the store's words; outcome->busy says it was a lock held by
// another program or workstation beyond signingLockWait.
bool signListedLines(Database &database, SigningChange change, const QList<qint64> &ids,
                     SigningOutcome *outcome, QString *error);

} // namespace cxycg
