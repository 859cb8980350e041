#pragma once

#include <functional>

class QWidget;

namespace cxycg {

struct DataComponents;
class MainWindow;
class Prompter;
struct Session;

// Hands the main window the routines that open the shell's own windows: the operator accounts,
// the system defaults and the database restore. restart starts the program again and ends this
// process; the restore window and the restart entry use it.
void wireShellWindows(MainWindow &window, Session &session, DataComponents &data,
                      Prompter &prompter, std::function<void()> restart);

// Opens the shared connection on the run directory's store. A missing database file is said in
// a balloon, and the start goes on without a database: nobody can then log in, for the
// installation lacks its database. False when the store is not open.
bool openSharedStore(Session &session, DataComponents &data, Prompter &prompter, QWidget *window);

// Starts the program again after two seconds and ends this process at once, without the close
// steps.
void restartProgram();

} // namespace cxycg
