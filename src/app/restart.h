#pragma once

#include <QString>

namespace cxycg {

// Arranges for the program to be started again after the delay, so that every component opens
// the database afresh; the caller then ends the process at once. The program's path is handed
// to the shell as an argument, never written into the shell's text, so no path can change what
// runs. False when the program's file cannot be found or the helper could not be started.
bool scheduleRestart(const QString &program, int delaySeconds = 2);

} // namespace cxycg
