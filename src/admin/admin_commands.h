#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace cxycg {

// Exit codes of cxycg-admin.
enum AdminExit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// Where a command writes, and where it reads the initial password from; the tool passes the
// terminal, tests pass buffers.
struct AdminIo {
    QTextStream &out;
    QTextStream &err;
    // Asks for a secret (without echo on a terminal); empty when none was given.
    std::function<QString(const QString &prompt)> readSecret;
};

// Runs one command line (without the program name) and answers the exit code.
int runAdminCommand(const QStringList &arguments, AdminIo &io);

QString adminUsage();

} // namespace cxycg
