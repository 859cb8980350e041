#pragma once

#include <QMap>
#include <QSet>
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

// A command line taken apart: the command, its operands in order (the run directory first), the
// options given with their values, and the options that stand alone.
struct AdminArguments {
    QString command;
    QStringList operands;
    QMap<QString, QString> values;
    QSet<QString> flags;
};

// Runs one command line (without the program name) and answers the exit code.
int runAdminCommand(const QStringList &arguments, AdminIo &io);

// The usage text: what --help prints, and what a wrong command line is answered with.
QString adminUsage();

} // namespace cxycg
