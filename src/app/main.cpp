#include "app/account_rules.h"
#include "app/first_start_dialog.h"
#include "app/login_dialog.h"
#include "app/login_rules.h"
#include "app/main_window.h"
#include "app/remembered_password_store.h"
#include "app/shell_wiring.h"
#include "app/store_password_dialog.h"
#include "data/data_components.h"
#include "data/database.h"
#include "data/database_backup.h"
#include "data/local_time_zone.h"
#include "data/machine_key.h"
#include "data/session.h"
#include "data/settings_file.h"
#include "widgets/app_style.h"
#include "widgets/dialog_prompter.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

using namespace cxycg;

int main(int argc, char *argv[])
{
    settleLocalTimeZone();
    // The spoken totals play MP3 and WAV files; Qt's FFmpeg backend plays both with no further
    // packages, where the GStreamer one needs plugins a workstation may lack.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cxycg"));
    applyApplicationStyle(application);
    // Qt's own dialogs (files, printing) speak Chinese like the rest of the program.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    Session session;
    session.runDirectory = QCoreApplication::applicationDirPath();
    DataComponents data;
    DialogPrompter prompter;
    MainWindow window(session, data, prompter);
    wireShellWindows(window, session, data, prompter, restartProgram);

    session.machineKey = machineKey();
    // A backup killed halfway by an earlier run leaves a hidden copy the size of the database.
    removeStalePartialCopies(backupDirectory(session.runDirectory));
    // A store that is no ledger ends the start: the login could only fail on it.
    const std::unique_ptr<ProtectedCredentialStore> credentials =
        ProtectedCredentialStore::forThisUser();
    DialogStorePasswordAsker storePassword(&window);
    if (openSharedStore(session, data, prompter, &window, storePassword, *credentials) ==
        StoreOpening::Unusable)
        return EXIT_FAILURE;
    QDir().mkpath(session.runDirectory + QStringLiteral("/Data"));

    SettingsFile settings = SettingsFile::inRunDirectory(session.runDirectory);
    if (data.shared.isOpen() && adminPasswordIsUnset(data)) {
        FirstStartDialog firstStart(data, settings, prompter);
        if (firstStart.exec() != QDialog::Accepted)
            return 0;
    }

    const std::unique_ptr<ProtectedPasswordStore> passwords = ProtectedPasswordStore::forThisUser();
    WorkstationLogin workstation(settings, session.machineKey, *passwords);
    LoginDialog login(data, session, workstation, prompter, window);
    if (login.exec() != QDialog::Accepted)
        return 0;

    window.applyOperatorSettings();
    window.show();
    return application.exec();
}
