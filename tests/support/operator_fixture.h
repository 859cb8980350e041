#pragma once

#include "app/shell_status.h"
#include "data/data_components.h"
#include "data/password.h"
#include "data/settings_file.h"
#include "test_store.h"

#include <QHash>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

// A new data directory for one test: the template store in a temporary directory (or, when asked,
// on the test PostgreSQL server), with "admin" and the password below, and a settings file beside
// it.
namespace cxycg::testing {

inline const QString adminPassword = QStringLiteral("管理员的密码");

// A stored form of the password. Hashing is slow by design; each password is hashed once per
// test program, salt and all, since the tests only need a valid stored form.
inline QString hashedOnce(const QString &plain)
{
    static QHash<QString, QString> hashes;
    auto found = hashes.constFind(plain);
    if (found == hashes.cend())
        found = hashes.insert(plain, hashPassword(plain));
    return *found;
}

class OperatorFixture {
public:
    explicit OperatorFixture(const QString &adminStoredForm = hashedOnce(adminPassword),
                             Backend backend = Backend::Sqlite)
        : settings(m_directory.filePath(QStringLiteral("kz.ini")))
    {
        DatabaseConfig config =
            DatabaseConfig::sqlite(m_directory.filePath(QStringLiteral("cxycg.mdb")));
        if (backend != Backend::Sqlite)
            config = m_server.emplace(backend).config();
        if (!data.shared.open(config, true) || !data.shared.createTemplate(adminStoredForm)) {
            qFatal("cannot create the test store: %s", qPrintable(data.shared.lastError()));
        }
    }

    // Adds an operator with the stored password form given (a hash, or plain text as older
    // versions kept it) and answers its ID.
    qint64 addOperator(const QString &account, const QString &storedPassword)
    {
        if (!data.shared.execute(QStringLiteral("INSERT INTO \"操作员\" (\"登录账号\", \"密码\", "
                                                "\"登录次数\") VALUES (?, ?, 0)"),
                                 {account, storedPassword})) {
            qFatal("cannot add an operator: %s", qPrintable(data.shared.lastError()));
        }
        return data.shared.scalar(QStringLiteral("SELECT max(\"ID\") FROM \"操作员\""))
            .toLongLong();
    }

    // One column of the operator of the ID; invalid when there is no such row.
    QVariant column(qint64 id, const QString &name)
    {
        return data.shared.scalar(
            QStringLiteral("SELECT \"%1\" FROM \"操作员\" WHERE \"ID\" = ?").arg(name), {id});
    }

    qint64 idOf(const QString &account)
    {
        const QVariant id = data.shared.scalar(
            QStringLiteral("SELECT min(\"ID\") FROM \"操作员\" WHERE \"登录账号\" = ?"), {account});
        return id.isNull() ? -1 : id.toLongLong();
    }

    QString directory() const { return m_directory.path(); }

private:
    QTemporaryDir m_directory; // first, for the members below live in it
    std::optional<TestStore> m_server;

public:
    DataComponents data;
    SettingsFile settings;
};

// The main window as far as the login talks to it.
class RecordingShell : public ShellStatus {
public:
    void setShellCaption(const QString &text) override { caption = text; }
    void setStatusText(int panel, const QString &text) override { panels[panel] = text; }

    QString caption;
    QMap<int, QString> panels;
};

} // namespace cxycg::testing
