#pragma once

#include "data/data_components.h"
#include "data/database_backup.h"
#include "data/session.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "test_store.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// A run directory for one test: `sjkrd/` with the template database open on the shared
// connection, the settings file beside it, and a session pointing at it. On PostgreSQL the
// settings file names the test server's database, which holds the template.
namespace cxycg::testing {

class RunDirectoryFixture {
public:
    explicit RunDirectoryFixture(const QString &account = QStringLiteral("admin"),
                                 Backend backend = Backend::Sqlite)
    {
        QDir().mkpath(m_directory.filePath(QStringLiteral("sjkrd")));
        session.runDirectory = m_directory.path();
        session.account = account;
        if (backend == Backend::PostgreSql)
            useServer();
        if (!data.shared.open(DatabaseConfig::forRunDirectory(session.runDirectory), true) ||
            !data.shared.createTemplate(QString())) {
            qFatal("cannot create the test store: %s", qPrintable(data.shared.lastError()));
        }
    }

    QString path(const QString &relative) const { return m_directory.filePath(relative); }
    SettingsFile settings() const { return SettingsFile::inRunDirectory(session.runDirectory); }

    QTemporaryDir m_directory;
    Session session;

private:
    void useServer()
    {
        m_server = std::make_unique<TestStore>(Backend::PostgreSql);
        const DatabaseConfig &server = m_server->config();
        SettingsFile file = settings();
        if (!settings::write(file, settings::databaseBackend(), QStringLiteral("PostgreSQL")) ||
            !settings::write(file, settings::databaseHost(), server.host) ||
            !settings::write(file, settings::databasePort(), QString::number(server.port)) ||
            !settings::write(file, settings::databaseName(), server.databaseName) ||
            !settings::write(file, settings::databaseUser(), server.user)) {
            qFatal("cannot write the settings of the test store");
        }
    }

    // Declared before the connections, so that it goes after them.
    std::unique_ptr<TestStore> m_server;

public:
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
