#pragma once

#include <QStringList>
#include <functional>

class QWidget;

namespace cxycg {

class CredentialStore;
struct DataComponents;
struct DatabaseConfig;
class MainWindow;
class Prompter;
struct Session;
class StorePasswordAsker;

// Hands the main window the routines that open the shell's own windows: the operator accounts,
// the system defaults and the database restore. restart starts the program again and ends this
// process; the restore window and the restart entry use it.
void wireShellWindows(MainWindow &window, Session &session, DataComponents &data,
                      Prompter &prompter, std::function<void()> restart);

enum class StoreOpening { Open, Missing, Failed, Unusable };

// Opens the shared connection on the run directory's store. A missing database file is said in
// a balloon, and the start goes on without a database: nobody can then log in, for the
// installation lacks its database. A shared server that refuses the login for its password (or
// wants one and none is stored) has the user asked for it (logInToStore); one that cannot be
// used otherwise, or a cancelled question, is said with what to do. A store that opens but is no
// ledger (damaged, cut short, another program's database) is said with what is wrong and how to
// restore it, and left closed. The server's password is read from, and remembered in,
// credentials.
StoreOpening openSharedStore(Session &session, DataComponents &data, Prompter &prompter,
                             QWidget *window, StorePasswordAsker &asker,
                             CredentialStore &credentials);

// What the user is told about a store that cannot be used: where it is, what is wrong, and how
// the administrator restores it.
QString unusableStoreMessage(const DatabaseConfig &config, const QString &runDirectory,
                             const QStringList &problems);

// Starts the program again after two seconds and ends this process at once, without the close
// steps.
void restartProgram();

} // namespace cxycg
