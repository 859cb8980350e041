#include "admin/connect_command.h"

#include "admin/admin_commands.h"
#include "data/connection_problem.h"
#include "data/credential_store.h"
#include "data/database.h"
#include "data/file_replace.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cxycg {
namespace {

// The settings file as it was before a command changed several of its keys, put back when one
// of the changes fails, so the file never names half of one store and half of another.
class SettingsSnapshot {
public:
    explicit SettingsSnapshot(const QString &path) : m_path(path)
    {
        QFile file(path);
        m_existed = file.open(QIODevice::ReadOnly);
        if (m_existed)
            m_content = file.readAll();
    }

    void restore() const
    {
        if (!m_existed) {
            QFile::remove(m_path);
            return;
        }
        FileChangeLock lock;
        if (lock.acquire(m_path, 0666))
            lock.replaceContent(m_content);
    }

private:
    QString m_path;
    QByteArray m_content;
    bool m_existed = false;
};

// Writes the values and removes the keys, all or none; false with the reason otherwise.
bool changeSettings(SettingsFile &file, const QList<QPair<SettingKey, QString>> &values,
                    const QList<SettingKey> &removals, QString *error)
{
    const SettingsSnapshot before(file.path());
    bool changed = true;
    for (const auto &[setting, value] : values)
        changed = changed && settings::write(file, setting, value);
    for (const SettingKey &setting : removals)
        changed = changed && file.remove(setting.section, setting.key);
    if (!changed) {
        *error = file.lastError();
        before.restore();
    }
    return changed;
}

QList<SettingKey> serverSettings()
{
    return {settings::databaseHost(), settings::databasePort(), settings::databaseName(),
            settings::databaseUser()};
}

int switchToSqlite(const QString &runDirectory, AdminIo &io)
{
    SettingsFile file = SettingsFile::inRunDirectory(runDirectory);
    if (!QDir().mkpath(QFileInfo(file.path()).absolutePath())) {
        io.err << QStringLiteral("无法创建目录：%1\n").arg(QFileInfo(file.path()).absolutePath());
        return ExitFailed;
    }
    // The server's keys go, so the file says plainly which store is used; the password stays
    // in the credential store for a later connect to the same server.
    QString error;
    if (!changeSettings(file, {{settings::databaseBackend(), QStringLiteral("SQLite")}},
                        serverSettings(), &error)) {
        io.err << QStringLiteral("未作改动：%1\n").arg(error);
        return ExitFailed;
    }
    const QString database = databaseFilePath(runDirectory);
    io.out << QStringLiteral("已改用本机的数据库文件：%1\n").arg(database);
    if (!QFileInfo::exists(database))
        io.out << QStringLiteral("这个文件还不存在，用 cxycg-admin init \"%1\" 建立\n")
                      .arg(runDirectory);
    return ExitOk;
}

// The server's login as the command line gives it; false with the reason when it is incomplete.
bool serverLogin(const AdminArguments &arguments, DatabaseConfig *config, QString *problem)
{
    config->backend = Backend::PostgreSql;
    config->host = arguments.values.value(QStringLiteral("--host")).trimmed();
    config->databaseName = arguments.values.value(QStringLiteral("--database")).trimmed();
    config->user = arguments.values.value(QStringLiteral("--user")).trimmed();
    if (config->host.isEmpty() || config->databaseName.isEmpty() || config->user.isEmpty()) {
        *problem = QStringLiteral("connect 需要 --host、--database 和 --user（或者 --sqlite）");
        return false;
    }
    const QString port = arguments.values.value(QStringLiteral("--port"), QStringLiteral("5432"));
    bool isNumber = false;
    config->port = port.trimmed().toInt(&isNumber);
    if (!isNumber || config->port < 1 || config->port > 65535) {
        *problem = QStringLiteral("--port 需要 1 到 65535 之间的端口号");
        return false;
    }
    return true;
}

// Keeps the password where the settings will look for it, and the settings naming the server;
// both or neither.
bool storeLogin(const QString &runDirectory, const DatabaseConfig &config,
                CredentialStore &credentials, AdminIo &io)
{
    SettingsFile file = SettingsFile::inRunDirectory(runDirectory);
    if (!QDir().mkpath(QFileInfo(file.path()).absolutePath())) {
        io.err << QStringLiteral("无法创建目录：%1\n").arg(QFileInfo(file.path()).absolutePath());
        return false;
    }
    const QString name = config.passwordName();
    const QString previous = credentials.read(name);
    // An empty password (a server that trusts this workstation) also takes an older one out.
    if (!credentials.write(name, config.password)) {
        io.err << QStringLiteral("无法保存密码，未作改动：%1\n").arg(credentials.lastError());
        return false;
    }
    QString error;
    const bool written =
        changeSettings(file,
                       {{settings::databaseBackend(), QStringLiteral("PostgreSQL")},
                        {settings::databaseHost(), config.host},
                        {settings::databasePort(), QString::number(config.port)},
                        {settings::databaseName(), config.databaseName},
                        {settings::databaseUser(), config.user}},
                       {}, &error);
    if (!written) {
        credentials.write(name, previous);
        io.err << QStringLiteral("无法写入设置文件，未作改动：%1\n").arg(error);
        return false;
    }
    io.out << QStringLiteral("已连接 %1，设置已写入 %2\n").arg(config.description(), file.path());
    if (config.password.isEmpty())
        io.out << QStringLiteral("服务器没有要求密码，未保存密码\n");
    else
        io.out << QStringLiteral("密码已保存在%1\n").arg(credentials.lastPlace());
    return true;
}

} // namespace

int connectStoreCommand(const AdminArguments &arguments, AdminIo &io)
{
    const QString runDirectory = QDir(arguments.operands.at(0)).absolutePath();
    if (arguments.flags.contains(QStringLiteral("--sqlite"))) {
        if (!arguments.values.isEmpty()) {
            io.err << QStringLiteral("--sqlite 不与 --host、--port、--database、--user 同用\n")
                   << adminUsage();
            return ExitUsage;
        }
        return switchToSqlite(runDirectory, io);
    }
    DatabaseConfig config;
    QString problem;
    if (!serverLogin(arguments, &config, &problem)) {
        io.err << problem << '\n' << adminUsage();
        return ExitUsage;
    }
    // A settings file that cannot be read would be replaced by one holding the new keys alone.
    if (const QString unreadable = SettingsFile::inRunDirectory(runDirectory).readProblem();
        !unreadable.isEmpty()) {
        io.err << unreadable << '\n';
        return ExitFailed;
    }
    const auto readSecret = io.readCheckedSecret ? io.readCheckedSecret : io.readSecret;
    config.password = readSecret(QStringLiteral("%1:%2 上的用户 %3 的密码：")
                                     .arg(config.host, QString::number(config.port), config.user));
    // A server that lets the workstation in is enough: one without the ledger's tables yet is
    // given them by init.
    Database database;
    if (!database.open(config)) {
        io.err << openFailureText(database, runDirectory) << QStringLiteral("\n未作改动。\n");
        return ExitFailed;
    }
    database.close();
    std::unique_ptr<CredentialStore> ownStore;
    if (!io.credentials)
        ownStore = ProtectedCredentialStore::forThisUser();
    CredentialStore &credentials = io.credentials ? *io.credentials : *ownStore;
    return storeLogin(runDirectory, config, credentials, io) ? ExitOk : ExitFailed;
}

} // namespace cxycg
