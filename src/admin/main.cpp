/*
 * Runs the admin command-line tool. It settles the local time zone before the Qt application
 * exists, wraps standard output and error in text streams, and builds an AdminIo with two secret
 * readers: one asks twice on a terminal and compares the answers, the other asks once. The
 * arguments, without the program path, go to runAdminCommand, and both streams are flushed before
 * its code is returned.
 */
#include "admin/admin_commands.h"
#include "data/local_time_zone.h"

#include <QCoreApplication>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads one line from standard input; on a terminal without echoing it, so a password typed
// there is not shown.
QString readSecretLine(QTextStream &out, const QString &prompt)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        out << prompt;
        out.flush();
        // The attributes are saved so the exact terminal state can be put back after the line is
        // read.
        tcgetattr(STDIN_FILENO, &saved);
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    // The typed Return was not echoed either, so a newline is written to keep later output off the
    // prompt's line.
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        out << '\n';
    }
    return line;
}

} // namespace

int main(int argc, char *argv[])
{
    cxycg::settleLocalTimeZone();
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    cxycg::AdminIo io{out, err, [&](const QString &prompt) {
                          const QString first = readSecretLine(out, prompt);
                          // Piped input gives no second line to compare with, and an empty answer
                          // needs no confirmation.
                          if (!isatty(STDIN_FILENO) || first.isEmpty())
                              return first;
                          const QString again = readSecretLine(out, QStringLiteral("再输入一次："));
                          // A mismatch yields an empty password, which callers get in the same
                          // form as an empty answer.
                          if (again != first) {
                              err << QStringLiteral("两次输入的密码不一致\n");
                              return QString();
                          }
                          return first;
                      }};
    // The second reader asks once without a repeat.
    io.readCheckedSecret = [&](const QString &prompt) {
        return readSecretLine(out, prompt);
    };
    QStringList arguments = application.arguments();
    // The first argument is the program's own path.
    arguments.removeFirst();
    const int code = cxycg::runAdminCommand(arguments, io);
    out.flush();
    err.flush();
    return code;
}
