#pragma once

#include <QString>

namespace cxycg {

class Database;
struct DatabaseConfig;

// Why a connection to the shared PostgreSQL store failed, told apart by the server's SQLSTATE
// where the driver passes one on, otherwise by the words of the server and of its client library
// (in English, or in Chinese where the server or the workstation speaks it), for the driver
// hands a failed login over as text alone.
struct ConnectionProblem {
    enum class Kind {
        None,
        PasswordRefused,   // the server refused the password (SQLSTATE 28P01)
        PasswordMissing,   // the server asks for a password and none was given
        ServerUnreachable, // no server answered at the host and port
        DatabaseMissing,   // the server holds no database of that name (3D000)
        UnknownUser,       // no such login, or one not allowed to log in (28000)
        NotAllowedByHost,  // the server's pg_hba.conf has no line that lets this workstation in
        Other,
    };

    Kind kind = Kind::None;
    // The server's or the client library's own words.
    QString serverText;

    static ConnectionProblem of(const QString &sqlState, const QString &text);

    // Whether asking the user for the password again may help.
    bool concernsPassword() const
    {
        return kind == Kind::PasswordRefused || kind == Kind::PasswordMissing;
    }
};

// What the user is told about a failed connection: the server (host:port), the database and
// the user, what went wrong, and what to do about it, with the commands written out for the run
// directory (a placeholder when it is not known).
QString connectionProblemText(const DatabaseConfig &config, const ConnectionProblem &problem,
                              const QString &runDirectory = QString());

// Why the database could not be opened, for a message: a failed connection to the shared store as
// connectionProblemText() tells it, anything else in the store's own words.
QString openFailureText(const Database &database, const QString &runDirectory);

// What went wrong, in a line, with the server's own words: for a dialog that asks again.
QString connectionProblemReason(const ConnectionProblem &problem);

// The command that stores the settings and the password of the configuration's login.
QString connectCommandLine(const DatabaseConfig &config, const QString &runDirectory);

} // namespace cxycg
