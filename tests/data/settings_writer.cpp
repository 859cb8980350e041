// Writes keys of its own into a settings file, round after round, as one workstation of several
// sharing the file: arguments are the file, the writer's number, the number of keys and of
// rounds. Exits with 1 at the first write that fails.
#include "data/settings_file.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 5)
        return 2;
    cxycg::SettingsFile settings(arguments[1]);
    const QString section = QStringLiteral("写入者") + arguments[2];
    const int keys = arguments[3].toInt();
    const int rounds = arguments[4].toInt();
    for (int round = 0; round < rounds; ++round) {
        for (int key = 0; key < keys; ++key) {
            if (!settings.write(section, QStringLiteral("键%1").arg(key), QString::number(round)))
                return 1;
        }
    }
    return 0;
}
