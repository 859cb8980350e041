#pragma once

#include "data/database.h"

#include <QtGlobal>

class QSqlError;

namespace cxycg {

// A store shared by several workstations may end one of two transactions that wait for each
// other (a deadlock) or that could not both have run one after the other (a serialization
// failure). The server has then rolled the transaction back whole, and the same work run again
// will most likely go through: the user should never see it.

// True for the errors with which the server breaks such a conflict.
bool isTransientConflict(const QSqlError &error);

// Notes a failure on its way to a message, so a retry can tell what ended the work. Every store
// error becomes a text through errorText(), which calls this.
void noteStoreFailure(const QSqlError &error);

// Whether a transient conflict ended any statement of this thread since the watch began. A
// connection is used by one thread only, so what its statements met is seen here.
class ConflictWatch {
public:
    ConflictWatch();
    bool seen() const;

private:
    quint64 m_conflictsBefore;
};

// How often a unit of work is tried in all, and the pause before the next try (a few tens of
// milliseconds with a random share, so two workstations that met do not meet again).
inline constexpr int conflictAttempts = 5;
void pauseBeforeRetry(int attempt);

// Runs one unit of work, a whole outermost transaction, and runs it again when a transient
// conflict ended it, up to conflictAttempts times; the last try's outcome stands, so a conflict
// that keeps coming is reported as before. Work inside another transaction runs once: only the
// outermost one can be run again, the rest was rolled back with it.
template <typename Work> auto retryingConflicts(Database &database, Work &&work) -> decltype(work())
{
    for (int attempt = 1;; ++attempt) {
        const bool outermost = !database.inTransaction();
        const ConflictWatch watch;
        auto outcome = work();
        if (!outermost || attempt == conflictAttempts || !watch.seen())
            return outcome;
        pauseBeforeRetry(attempt);
    }
}

} // namespace cxycg
