#pragma once

// A cxycg-admin command run inside a bench, as the tool runs it, with nothing asked of a person.

#include "admin/admin_commands.h"
#include "bench_support.h"

#include <QTextStream>

namespace cxycg::bench {

// Runs the command and answers what it printed; a command that fails ends the bench with the
// words it printed on its error stream.
inline QString runAdminQuietly(const QStringList &arguments)
{
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    AdminIo io{out, err, [](const QString &) {
                   return QString();
               }};
    const int code = runAdminCommand(arguments, io);
    out.flush();
    err.flush();
    require(code == ExitOk, arguments.value(0), errText);
    return outText;
}

} // namespace cxycg::bench
