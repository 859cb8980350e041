#pragma once

#include <QString>

namespace cxycg {

class Database;

// Failed logins per account, kept in the store so that neither a restart of the program nor
// another workstation gives a guesser fresh attempts: after the third failure in a row each
// further attempt must wait, five seconds at first, twice as long after each further failure,
// at most a quarter of an hour. A successful login clears the account's count. Times are
// milliseconds since the epoch, given by the caller.
class LoginThrottle {
public:
    explicit LoginThrottle(Database &database) : m_database(database) {}

    // The seconds still to wait before the account may try again; 0 when it may try now (also
    // when the count cannot be read: the password check still stands).
    int secondsToWait(const QString &account, qint64 nowMs);

    // Counts a failed login against the account, together with its row in the trail of changes
    // under the account that was tried: a failed login, or the account's locking for the failure
    // after which it must wait. False when the store failed; nothing is counted then.
    bool recordFailure(const QString &account, qint64 nowMs);
    bool clear(const QString &account);

    // The wait after the given number of failures in a row, in seconds.
    static int waitAfter(qint64 failures);

private:
    Database &m_database;
};

// The message of an attempt made too soon.
QString mustWaitMessage(int seconds);

} // namespace cxycg
