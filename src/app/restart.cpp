#include "app/restart.h"

#include <QFileInfo>
#include <QProcess>

namespace cxycg {

bool scheduleRestart(const QString &program, int delaySeconds)
{
    if (!QFileInfo(program).isExecutable())
        return false;
    // $0 is the program and $1 the delay: both arguments, so the script text is fixed.
    return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("sleep \"$1\"; exec \"$0\""), program,
                                    QString::number(qMax(0, delaySeconds))});
}

} // namespace cxycg
