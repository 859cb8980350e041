/*
 * Tests CredentialFile, which keeps named secrets in one file at a given path, and how
 * DatabaseConfig takes a PostgreSQL password from it. The first test writes names and secrets that
 * hold tabs, line breaks and non-ASCII text. It reads each back through a fresh CredentialFile, so
 * every value comes from the file and not from the writer object, and it checks the file and
 * directory modes and that an empty secret removes one entry. The second points XDG_CONFIG_HOME at
 * a temporary directory before it uses the default-constructed CredentialFile. The third fills a
 * small filesystem and checks that a write that cannot finish leaves the old file as it was.
 */
#include "data/credential_file.h"
#include "data/database.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "small_filesystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;

class CredentialFileTest : public QObject {
    Q_OBJECT

private slots:
    void keepsSecretsReadableByTheOwnerOnly();
    void postgresSettingsTakeThePasswordFromTheCredentialFile();
    void fullDiskKeepsTheStoredSecrets();
};

void CredentialFileTest::keepsSecretsReadableByTheOwnerOnly()
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("cxycg/credentials"));
    // The cxycg directory does not exist yet inside the fresh temporary directory, so the first
    // write has to create it; the check on the parent's mode below depends on that.
    CredentialFile credentials(path);
    // Tabs and line breaks inside names or secrets cannot break the file apart.
    const QString awkward = QStringLiteral("p\tass\nwo%rd 密码");
    QVERIFY(credentials.write(QStringLiteral("一"), awkward));
    QVERIFY(credentials.write(QStringLiteral("a\tb"), QStringLiteral("second")));
    QCOMPARE(CredentialFile(path).read(QStringLiteral("一")), awkward);
    QCOMPARE(CredentialFile(path).read(QStringLiteral("a\tb")), QStringLiteral("second"));
    // "a" is the part of the name "a\tb" before its tab, so an empty result shows that a tab
    // inside a name is not read as a field separator.
    QCOMPARE(CredentialFile(path).read(QStringLiteral("a")), QString());

    // Masks out every bit except group and other read and write; the result must be empty, so only
    // the owner can read or write the secrets.
    QCOMPARE(QFile::permissions(path) &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    QVERIFY(!(QFile::permissions(QFileInfo(path).absolutePath()) & QFile::ExeOther));

    // An empty secret removes the entry and keeps the others.
    QVERIFY(credentials.write(QStringLiteral("一"), QString()));
    QCOMPARE(CredentialFile(path).read(QStringLiteral("一")), QString());
    QCOMPARE(CredentialFile(path).read(QStringLiteral("a\tb")), QStringLiteral("second"));
}

void CredentialFileTest::postgresSettingsTakeThePasswordFromTheCredentialFile()
{
    QTemporaryDir home;
    // Set before any default-constructed CredentialFile or SettingsFile is used below, so nothing
    // is written under the real user's configuration.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QTemporaryDir run;
    // The data directory must exist: the expected SQLite file lies inside it.
    QVERIFY(QDir().mkpath(run.filePath(QStringLiteral("sjkrd"))));

    // Without a choice the store is the run directory's SQLite file.
    DatabaseConfig config = DatabaseConfig::forRunDirectory(run.path());
    QCOMPARE(config.backend, Backend::Sqlite);
    QCOMPARE(config.sqliteFile, run.path() + QStringLiteral("/sjkrd/cxycg.mdb"));

    SettingsFile file = SettingsFile::inRunDirectory(run.path());
    QVERIFY(settings::write(file, settings::databaseBackend(), QStringLiteral("PostgreSQL")));
    QVERIFY(settings::write(file, settings::databaseHost(), QStringLiteral("ledger-db")));
    QVERIFY(settings::write(file, settings::databaseName(), QStringLiteral("ledger")));
    QVERIFY(settings::write(file, settings::databaseUser(), QStringLiteral("clerk")));
    // The name is built from user, host, port and database. No port is written into the settings,
    // so the test expects the config to come out with 5432, the port given here, and to find the
    // password under this exact name.
    QVERIFY(CredentialFile().write(databasePasswordName(QStringLiteral("clerk"),
                                                        QStringLiteral("ledger-db"), 5432,
                                                        QStringLiteral("ledger")),
                                   QStringLiteral("s3cret")));

    config = DatabaseConfig::forRunDirectory(run.path());
    QCOMPARE(config.backend, Backend::PostgreSql);
    QCOMPARE(config.host, QStringLiteral("ledger-db"));
    QCOMPARE(config.port, 5432);
    QCOMPARE(config.databaseName, QStringLiteral("ledger"));
    QCOMPARE(config.user, QStringLiteral("clerk"));
    QCOMPARE(config.password, QStringLiteral("s3cret"));
    // The password is held in the config, but its printable description must not show it.
    QVERIFY(!config.description().contains(QStringLiteral("s3cret")));
    QFile settingsBytes(file.path());
    QVERIFY(settingsBytes.open(QIODevice::ReadOnly));
    const QByteArray stored = settingsBytes.readAll();
    // The user name is written to the settings file, the password only to the credential file.
    QVERIFY(stored.contains("clerk"));
    QVERIFY(!stored.contains("s3cret"));
}

void CredentialFileTest::fullDiskKeepsTheStoredSecrets()
{
    const testing::SmallFilesystem disk;
    CXYCG_REQUIRE_SMALL_FILESYSTEM(disk);
    const QString path = disk.filePath(QStringLiteral("cxycg/credentials"));
    CredentialFile credentials(path);
    QVERIFY(credentials.write(QStringLiteral("postgresql:ledger@db:5432/cxycg"),
                              QStringLiteral("s3cret")));
    // Takes up the remaining space, so the next write cannot fit.
    QVERIFY(disk.fill());

    // A 300-character secret needs more room than is left, so this write must return false and set
    // lastError.
    QVERIFY(!credentials.write(QStringLiteral("workstation"), QString(300, QLatin1Char('p'))));

    QVERIFY(!credentials.lastError().isEmpty());
    QCOMPARE(CredentialFile(path).read(QStringLiteral("postgresql:ledger@db:5432/cxycg")),
             QStringLiteral("s3cret"));
    // Hidden entries are listed too, so any temporary file the failed write left beside the
    // credential file would show up here.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("credentials")});
}

QTEST_GUILESS_MAIN(CredentialFileTest)
#include "tst_credential_file.moc"
