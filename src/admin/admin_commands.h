#pragma once

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace cxycg {

class CredentialStore;

// Exit codes of cxycg-admin.
enum AdminExit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// Where a command writes, and where it reads the initial password from; the tool passes the
// terminal, tests pass buffers.
struct AdminIo {
    QTextStream &out;
    QTextStream &err;
    // Asks for a secret (without echo on a terminal); empty when none was given.
    std::function<QString(const QString &prompt)> readSecret;
    // Asks once for a secret that the command checks itself (a server's password), without the
    // second typing that guards a new password; readSecret where not given.
    std::function<QString(const QString &prompt)> readCheckedSecret = {};
    // Where connect keeps a server's password; this user's protected store where not given.
    CredentialStore *credentials = nullptr;
};

// A command line taken apart: the command, its operands in order (the run directory first), the
// options given with their values, and the options that stand alone.
struct AdminArguments {
    QString command;
    QStringList operands;
    QMap<QString, QString> values;
    QSet<QString> flags;
};

class Database;

// How a command uses the store. A check reads it as it is. Export and import work on the
// ledger brought up to this program's version first, as the program does (a newer one refused);
// so does demo data, which also creates the store, with the administrator's password still to be
// chosen, where the SQLite file does not exist yet. Anywhere else a missing store is an error.
enum class StoreUse { Check, Ledger, DemoData };

// The operator the trail of changes names for what a command changes: the tool and the system
// user who runs it, "cxycg-admin:alice". Set on the store openStore opens.
QString commandOperator();

// Opens the run directory's store for the use; false, with the reason written to io.err, when
// it cannot be used.
bool openStore(const QString &runDirectory, Database &database, StoreUse use, AdminIo &io);

// Runs one command line (without the program name) and answers the exit code.
int runAdminCommand(const QStringList &arguments, AdminIo &io);

// The usage text: what --help prints, and what a wrong command line is answered with.
QString adminUsage();

} // namespace cxycg
