/*
 * Tests the admin connect command, which points a run directory at a PostgreSQL server or back at
 * its SQLite file. runAdmin supplies a password callback that counts how often it is asked, and a
 * CredentialStore that receives the password. The cases check that the server is tried before
 * anything is written, and that the settings file stays GBK with lines it does not manage left
 * byte for byte. They also check that the password goes to the credential store and never into the
 * settings text, and that init and check run against the server afterwards. The server cases are
 * only added or run when testing::postgresAvailable() holds.
 */
#include "admin/admin_commands.h"
#include "data/credential_store.h"
#include "data/database.h"
#include "data/database_backup.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "fake_keyring.h"
#include "test_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;
using cxycg::testing::FakeKeyring;

namespace {

struct Outcome {
    int code;
    QString out;
    QString err;
    // How many times the command asked for a password.
    int asked;
};

// The credential store is handed to the command through io.credentials, so saved passwords can be
// read back from the caller's store.
Outcome runAdmin(const QStringList &arguments, CredentialStore &credentials,
                 const QString &secret = u"s3cret"_s)
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    int asked = 0;
    AdminIo io{outStream, errStream, [&](const QString &) {
                   ++asked;
                   return secret;
               }};
    io.credentials = &credentials;
    const int code = runAdminCommand(arguments, io);
    outStream.flush();
    errStream.flush();
    return {code, out, err, asked};
}

// The settings file is stored in GBK, and the tests compare raw bytes, so expected content is
// encoded the same way.
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder(text);
}

// A settings file with lines of other sections and of [数据库] that connect must leave as they
// are, byte for byte.
const QString otherLines = u"[系统]\r\n标题=澄溪苑五金\r\n"_s;
// A key in the database section that connect does not set, and it must survive every rewrite.
const QString ownLines = u"[数据库]\r\n初始密码=保留的散列\r\n"_s;

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent directories are made first, because the settings path may lie in a subdirectory of the
// run directory.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A credential store as on a workstation without a keyring: the user's own file.
struct CredentialsWithoutKeyring {
    // Stands in for the user's home directory, and the credentials file is looked for under it.
    QTemporaryDir home;
    ProtectedCredentialStore store{std::make_unique<FakeKeyring>(false),
                                   CredentialFile(home.filePath(u"cxycg/credentials"_s))};
};

} // namespace

class ConnectCommandTest : public QObject {
    Q_OBJECT

private slots:
    void writesNothingUnlessTheServerLetsIn_data();
    void writesNothingUnlessTheServerLetsIn();
    void connectedStoreIsTheOneInitAndCheckUse();
    void sqliteSwitchesBack();
    void wrongCommandLinesAskNothing_data();
    void wrongCommandLinesAskNothing();
};

void ConnectCommandTest::writesNothingUnlessTheServerLetsIn_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("databaseName");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("said"); // what the message names beside the login

    // Nothing listens on port 1 of this machine.
    QTest::newRow("no server") << u"127.0.0.1"_s << 1 << u"ledger"_s << u"clerk"_s << false
                               << u"kz.ini"_s;
    // Without a server, only the "no server" row runs.
    if (!testing::postgresAvailable())
        return;
    const DatabaseConfig server = testing::postgresConfig(u"postgres"_s);
    // A database without the ledger's tables is fine: init makes them.
    QTest::newRow("server lets in")
        << server.host << server.port << u"postgres"_s << server.user << true << QString();
    // The said text is something the error message must contain, here a command the message
    // mentions.
    QTest::newRow("no such database") << server.host << server.port << u"no_such_ledger"_s
                                      << server.user << false << u"createdb"_s;
    QTest::newRow("no such user") << server.host << server.port << u"postgres"_s
                                  << u"no_such_clerk"_s << false << u"CREATE ROLE"_s;
}

void ConnectCommandTest::writesNothingUnlessTheServerLetsIn()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, databaseName);
    QFETCH(QString, user);
    QFETCH(bool, connected);
    QFETCH(QString, said);
    QTemporaryDir run;
    // The settings file is filled in advance so that a failed connect can be shown to leave its
    // bytes untouched.
    const QString settingsPath = SettingsFile::inRunDirectory(run.path()).path();
    const QByteArray before = gbk(otherLines + ownLines);
    writeBytes(settingsPath, before);
    CredentialsWithoutKeyring credentials;
    // The key the password is stored under, built from user, host, port and database.
    const QString name = databasePasswordName(user, host, port, databaseName);

    const Outcome outcome =
        runAdmin({u"connect"_s, run.path(), u"--host"_s, host, u"--port"_s, QString::number(port),
                  u"--database"_s, databaseName, u"--user"_s, user},
                 credentials.store);

    // The password is asked exactly once even when connecting fails, because it is needed to try
    // the server.
    QCOMPARE(outcome.asked, 1);
    if (!connected) {
        QCOMPARE(outcome.code, int(ExitFailed));
        // On failure the settings bytes, the store entry and the credentials file all stay as they
        // were.
        QCOMPARE(fileBytes(settingsPath), before);
        QCOMPARE(credentials.store.read(name), QString());
        QVERIFY(!QFile::exists(credentials.home.filePath(u"cxycg/credentials"_s)));
        // The error must name the address as host:port, the database, the user, the row's hint,
        // and the phrase saying nothing was changed.
        for (const QString &named :
             {u"%1:%2"_s.arg(host).arg(port), databaseName, user, said, u"未作改动"_s})
            QVERIFY2(outcome.err.contains(named), qPrintable(outcome.err));
        return;
    }
    QCOMPARE(outcome.code, int(ExitOk));
    QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
    const QByteArray after = fileBytes(settingsPath);
    // Still GBK, the other lines as they were, the initial password kept.
    QStringDecoder decoder("GBK");
    const QString text = decoder(after);
    // hasError is checked to prove that the whole rewritten file still decodes as GBK.
    QVERIFY(!decoder.hasError());
    QVERIFY(after.startsWith(gbk(otherLines)));
    QVERIFY(after.contains(gbk(u"初始密码=保留的散列\r\n"_s)));
    // The password must never reach the settings file.
    QVERIFY2(!text.contains(u"s3cret"_s), qPrintable(text));
    const SettingsFile file(settingsPath);
    QCOMPARE(settings::read(file, settings::databaseBackend()), u"PostgreSQL"_s);
    QCOMPARE(settings::read(file, settings::databaseHost()), host);
    QCOMPARE(settings::read(file, settings::databasePort()), QString::number(port));
    QCOMPARE(settings::read(file, settings::databaseName()), databaseName);
    QCOMPARE(settings::read(file, settings::databaseUser()), user);
    QCOMPARE(credentials.store.read(name), u"s3cret"_s);
    // With no keyring, the output tells where the password was saved.
    QVERIFY2(outcome.out.contains(credentials.home.filePath(u"cxycg/credentials"_s)),
             qPrintable(outcome.out));
    // Reading the configuration back through forRunDirectory proves the settings and the stored
    // password fit together.
    const DatabaseConfig config = DatabaseConfig::forRunDirectory(run.path(), credentials.store);
    QCOMPARE(config.backend, Backend::PostgreSql);
    QCOMPARE(config.password, u"s3cret"_s);
}

// After connect, init makes the ledger's tables on the server and check reads them there.
void ConnectCommandTest::connectedStoreIsTheOneInitAndCheckUse()
{
    if (!testing::postgresAvailable())
        QSKIP("no PostgreSQL server for this run");
    const testing::TestStore store(Backend::PostgreSql); // an empty database of its own
    const DatabaseConfig server = store.config();
    QTemporaryDir run;
    // A single in-memory store is shared by connect, init and check, so the later commands find
    // the saved password.
    InMemoryCredentialStore credentials;

    QCOMPARE(runAdmin({u"connect"_s, run.path(), u"--host"_s, server.host, u"--port"_s,
                       QString::number(server.port), u"--database"_s, server.databaseName,
                       u"--user"_s, server.user},
                      credentials)
                 .code,
             int(ExitOk));
    // init's own prompt is answered with a different secret than the connect password.
    const Outcome init = runAdmin({u"init"_s, run.path()}, credentials, u"管理员 1234"_s);
    QCOMPARE(init.code, int(ExitOk));
    const Outcome check = runAdmin({u"check"_s, run.path()}, credentials);

    QVERIFY2(check.code == ExitOk, qPrintable(check.err));
    QVERIFY2(check.out.contains(u"PostgreSQL"_s), qPrintable(check.out));
    // With the server in use, no local SQLite file is created.
    QVERIFY(!QFile::exists(databaseFilePath(run.path())));
    auto database = store.connect();
    QVERIFY(database->tableNames().contains(u"操作员"_s));

    // A second workstation connects and runs init too: its run directory is laid out, nothing
    // is asked, and the ledger on the server stays as the first one made it.
    QVERIFY(database->execute(u"INSERT INTO \"出库_记录\" (\"CD编号\") VALUES ('CD000007')"_s));
    QTemporaryDir second;
    QCOMPARE(runAdmin({u"connect"_s, second.path(), u"--host"_s, server.host, u"--port"_s,
                       QString::number(server.port), u"--database"_s, server.databaseName,
                       u"--user"_s, server.user},
                      credentials)
                 .code,
             int(ExitOk));
    const Outcome secondInit = runAdmin({u"init"_s, second.path()}, credentials);
    QVERIFY2(secondInit.code == ExitOk, qPrintable(secondInit.err));
    QVERIFY2(secondInit.out.contains(u"已有账本，未作改动"_s), qPrintable(secondInit.out));
    // Even when the ledger is left alone, the second run directory still gets its backup
    // directory.
    QVERIFY(QFileInfo(backupDirectory(second.path())).isDir());
    QCOMPARE(database->scalar(u"SELECT \"CD编号\" FROM \"出库_记录\""_s).toString(), u"CD000007"_s);
}

void ConnectCommandTest::sqliteSwitchesBack()
{
    QTemporaryDir run;
    const QString settingsPath = SettingsFile::inRunDirectory(run.path()).path();
    // The settings hold a PostgreSQL connection followed by another section. --sqlite must drop
    // the server lines and keep everything else exactly as written.
    writeBytes(settingsPath,
               gbk(otherLines + ownLines +
                   u"类型=PostgreSQL\r\n主机=db-server\r\n端口=5433\r\n库名=ledger\r\n"
                   "用户=clerk\r\n[之后]\r\n键=值\r\n"_s));
    InMemoryCredentialStore credentials;
    // A password is saved for the old server, yet switching back must not ask for one.
    credentials.write(databasePasswordName(u"clerk"_s, u"db-server"_s, 5433, u"ledger"_s),
                      u"s3cret"_s);

    const Outcome outcome = runAdmin({u"connect"_s, run.path(), u"--sqlite"_s}, credentials);

    QCOMPARE(outcome.code, int(ExitOk));
    QCOMPARE(outcome.asked, 0);
    const DatabaseConfig config = DatabaseConfig::forRunDirectory(run.path(), credentials);
    QCOMPARE(config.problem, QString());
    QCOMPARE(config.backend, Backend::Sqlite);
    QCOMPARE(config.sqliteFile, databaseFilePath(run.path()));
    // Only the backend line remains after the kept line, and the following section is unchanged.
    QCOMPARE(fileBytes(settingsPath),
             gbk(otherLines + ownLines + u"类型=SQLite\r\n[之后]\r\n键=值\r\n"_s));
    // No database file yet: the message says how to make one.
    QVERIFY2(outcome.out.contains(u"cxycg-admin init"_s), qPrintable(outcome.out));
}

void ConnectCommandTest::wrongCommandLinesAskNothing_data()
{
    QTest::addColumn<QStringList>("options");

    // Each of these rows has a required option missing, a bad or out-of-range port (70000 is above
    // 65535), both stores chosen at once, or no options at all.
    QTest::newRow("no host") << QStringList{u"--database"_s, u"d"_s, u"--user"_s, u"u"_s};
    QTest::newRow("no database") << QStringList{u"--host"_s, u"h"_s, u"--user"_s, u"u"_s};
    QTest::newRow("no user") << QStringList{u"--host"_s, u"h"_s, u"--database"_s, u"d"_s};
    QTest::newRow("port not a number") << QStringList{u"--host"_s,     u"h"_s, u"--port"_s, u"pg"_s,
                                                      u"--database"_s, u"d"_s, u"--user"_s, u"u"_s};
    QTest::newRow("port out of range") << QStringList{
        u"--host"_s, u"h"_s, u"--port"_s, u"70000"_s, u"--database"_s, u"d"_s, u"--user"_s, u"u"_s};
    QTest::newRow("both stores") << QStringList{u"--sqlite"_s, u"--host"_s, u"h"_s};
    QTest::newRow("nothing") << QStringList{};
}

void ConnectCommandTest::wrongCommandLinesAskNothing()
{
    QFETCH(QStringList, options);
    QTemporaryDir run;
    InMemoryCredentialStore credentials;

    const Outcome outcome = runAdmin(QStringList{u"connect"_s, run.path()} + options, credentials);

    QCOMPARE(outcome.code, int(ExitUsage));
    // Usage errors are caught before the password prompt.
    QCOMPARE(outcome.asked, 0);
    QVERIFY(outcome.err.contains(adminUsage()));
    // The run directory stays empty, so nothing was written.
    QCOMPARE(QDir(run.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(ConnectCommandTest)
#include "tst_connect_command.moc"
