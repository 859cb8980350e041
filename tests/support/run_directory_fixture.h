#pragma once

#include "data/data_components.h"
#include "data/database_backup.h"
#include "data/session.h"
#include "data/settings_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// A run directory for one test: `sjkrd/` with the template database open on the shared
// connection, the settings file beside it, and a session pointing at it.
namespace cxycg::testing {

class RunDirectoryFixture {
public:
    explicit RunDirectoryFixture(const QString &account = QStringLiteral("admin"))
    {
        QDir().mkpath(m_directory.filePath(QStringLiteral("sjkrd")));
        session.runDirectory = m_directory.path();
        session.account = account;
        if (!data.shared.open(DatabaseConfig::sqlite(databaseFilePath(session.runDirectory)),
                              true) ||
            !data.shared.createTemplate(QString())) {
            qFatal("cannot create the test store: %s", qPrintable(data.shared.lastError()));
        }
    }

    QString path(const QString &relative) const { return m_directory.filePath(relative); }
    SettingsFile settings() const { return SettingsFile::inRunDirectory(session.runDirectory); }

    QTemporaryDir m_directory;
    Session session;
    DataComponents data;
};

// The child of a window with the object name, failing the test when there is none.
template <typename Widget> Widget *child(QObject *parent, const QString &name)
{
    auto *found = parent->findChild<Widget *>(name);
    if (!found)
        qWarning("no %s named %s", Widget::staticMetaObject.className(), qPrintable(name));
    return found;
}

} // namespace cxycg::testing
