#pragma once

#include "data/purchase_line.h"

#include <QList>
#include <QString>

// The signing of the approval preview: every listed line is marked a fixed asset or a
// consumable, paid or unpaid, in one transaction. No widgets.
namespace cxycg {

class Database;

// The commands the signing gives: SignFixedAsset, SignConsumable, SignPaid and SignUnpaid.
bool isSigningCommand(LineCommand command);

// The question asked before a change ("变更固定资产", "已收款[红色]", ...) and the note after it;
// empty for a command that is no signing.
QString signingQuestion(LineCommand command);
// The question with how many lines it changes: all the listed ones, not the selected one, which
// the short question alone does not say.
QString signingConfirmation(LineCommand command, qsizetype listed);
QString signingDoneText(LineCommand command);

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
QString signingResultText(LineCommand command, const SigningOutcome &outcome);

// What the window says when the signing found the database locked by another program.
QString signingBusyText();

// How long a signing waits for another program or workstation to let go of what it writes
// before it gives up: short, for the window that signs stands still while it waits.
constexpr int signingLockWait = 50; // milliseconds

// How many listed lines one chunk reads and writes, each with one statement: large enough that
// 100,000 lines take 200 chunks.
constexpr int signingChunkSize = 500;

// Moves every listed line by the signing command, in one transaction: the IDs are taken a chunk
// at a time, the chunk's lines' stored states read, and the state stateAfter() gives each is
// written into the lines it changes, by their IDs and only while they are still approved. A
// listed line the command does not apply to (gone, or no longer approved) changes nothing and
// stops nothing; one that already holds what the command gives counts as changed. *outcome
// counts both. The lines written are one row of the trail of changes, in the same transaction;
// a signing that wrote no line leaves none. False when the store failed or the command is no
// signing: nothing is changed and *error says why; outcome->busy says it was a lock held by
// another program or workstation beyond signingLockWait.
bool signListedLines(Database &database, LineCommand command, const QList<qint64> &ids,
                     SigningOutcome *outcome, QString *error);

} // namespace cxycg
