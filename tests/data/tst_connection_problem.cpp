/*
 * Tests ConnectionProblem in three parts. It checks how ConnectionProblem::of sorts a PostgreSQL
 * connection failure into a Kind, first by its SQLSTATE and, when that is empty, by the words of
 * the server or client library, in English or Chinese. It checks how connectionProblemText turns a
 * kind into a message naming the server, database and user, with advice for that kind. Against a
 * live server, it checks that a refused Database::open fills connectionProblem and lastError the
 * same way. The message tests use the fixed login of ledgerConfig(), and the live tests start from
 * testing::postgresConfig.
 */
#include "data/connection_problem.h"
#include "data/database.h"
#include "test_store.h"

#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;
using Kind = ConnectionProblem::Kind;

// Needed so Kind can be a QTest data column.
Q_DECLARE_METATYPE(cxycg::ConnectionProblem::Kind)

namespace {

// A fixed login whose host, port, database and user the message tests look for in the generated
// text.
DatabaseConfig ledgerConfig()
{
    DatabaseConfig config;
    config.backend = Backend::PostgreSql;
    config.host = u"db-server.local"_s;
    config.port = 5433;
    config.databaseName = u"ledger"_s;
    config.user = u"clerk"_s;
    return config;
}

} // namespace

class ConnectionProblemTest : public QObject {
    Q_OBJECT

private slots:
    void toldApartByCodeOrWords_data();
    void toldApartByCodeOrWords();
    void textNamesTheLoginAndWhatToDo_data();
    void textNamesTheLoginAndWhatToDo();
    void realServerRefusalsAreToldApart_data();
    void realServerRefusalsAreToldApart();
};

// Rows with a code pair it with the text "FATAL: anything", so 28P01 and 3D000 must decide the
// kind from the code alone. Rows without a code are decided by words, and text nobody recognises,
// such as too many clients, must fall to Other.
void ConnectionProblemTest::toldApartByCodeOrWords_data()
{
    QTest::addColumn<QString>("sqlState");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");

    // The prefix the client library puts before the server's words; the kind must still be found
    // in the words after it.
    const QString at = u"connection to server at \"10.0.0.5\", port 5433 failed: "_s;
    QTest::newRow("wrong password, by its code")
        << u"28P01"_s << u"FATAL: anything"_s << Kind::PasswordRefused;
    QTest::newRow("wrong password")
        << QString() << at + u"FATAL:  password authentication failed for user \"clerk\""_s
        << Kind::PasswordRefused;
    QTest::newRow("wrong password, server speaking Chinese")
        << QString() << u"致命错误:  用户 \"clerk\" Password 认证失败"_s << Kind::PasswordRefused;
    QTest::newRow("no password given")
        << QString() << at + u"fe_sendauth: no password supplied"_s << Kind::PasswordMissing;
    QTest::newRow("database missing, by its code")
        << u"3D000"_s << u"FATAL: anything"_s << Kind::DatabaseMissing;
    QTest::newRow("database missing")
        << QString() << at + u"FATAL:  database \"ledger\" does not exist"_s
        << Kind::DatabaseMissing;
    QTest::newRow("database missing, in Chinese")
        << QString() << u"致命错误:  数据库 \"ledger\" 不存在"_s << Kind::DatabaseMissing;
    QTest::newRow("no such role") << QString() << at + u"FATAL:  role \"clerk\" does not exist"_s
                                  << Kind::UnknownUser;
    QTest::newRow("no such role, in Chinese")
        << QString() << u"致命错误:  角色 \"clerk\" 不存在"_s << Kind::UnknownUser;
    QTest::newRow("role without login")
        << QString() << u"FATAL:  role \"clerk\" is not permitted to log in"_s << Kind::UnknownUser;
    // The text names the database and the user, yet the kind must be NotAllowedByHost rather than
    // DatabaseMissing or UnknownUser.
    QTest::newRow("no pg_hba line")
        << QString()
        << at + u"FATAL:  no pg_hba.conf entry for host \"10.0.0.7\", user \"clerk\", database "
                "\"ledger\", no encryption"_s
        << Kind::NotAllowedByHost;
    QTest::newRow("no pg_hba line, in Chinese") << QString()
                                                << u"致命错误:  没有用于主机 \"10.0.0.7\", 用户 "
                                                   u"\"clerk\", 数据库 \"ledger\", no encryption "
                                                   "的 pg_hba.conf 记录"_s
                                                << Kind::NotAllowedByHost;
    // This row and the four after it cover the forms of an unreachable server: refused TCP, a
    // missing socket file, a workstation speaking Chinese, an unknown host name, and an older
    // library's timeout.
    QTest::newRow("refused on TCP")
        << QString()
        << at + u"Connection refused\n\tIs the server running on that host and accepting TCP/IP "
                "connections?"_s
        << Kind::ServerUnreachable;
    QTest::newRow("no socket")
        << QString()
        << u"connection to server on socket \"/tmp/.s.PGSQL.5433\" failed: No such file or "
           "directory\n\tIs the server running locally and accepting connections on that "
           "socket?"_s
        << Kind::ServerUnreachable;
    QTest::newRow("refused, workstation speaking Chinese")
        << QString()
        << u"连接到\"10.0.0.5\"上的服务器，端口5433失败：拒绝连接\n\t服务器是否在该主机上运行并接受TCP/IP连接?"_s
        << Kind::ServerUnreachable;
    QTest::newRow("unknown host")
        << QString()
        << u"could not translate host name \"db-server.local\" to address: Name or service not "
           "known"_s
        << Kind::ServerUnreachable;
    QTest::newRow("older client library")
        << QString() << u"could not connect to server: Connection timed out"_s
        << Kind::ServerUnreachable;
    QTest::newRow("anything else")
        << QString() << u"FATAL:  sorry, too many clients already"_s << Kind::Other;
}

// serverText is the given text trimmed, and concernsPassword is true for exactly the two password
// kinds.
void ConnectionProblemTest::toldApartByCodeOrWords()
{
    QFETCH(QString, sqlState);
    QFETCH(QString, text);
    QFETCH(Kind, kind);

    const ConnectionProblem problem = ConnectionProblem::of(sqlState, text);

    QCOMPARE(problem.kind, kind);
    QCOMPARE(problem.serverText, text.trimmed());
    QCOMPARE(problem.concernsPassword(),
             kind == Kind::PasswordRefused || kind == Kind::PasswordMissing);
}

// Each row gives one string the message must contain. The password kinds give a cxycg-admin
// connect command with the quoted directory and the login's flags. A missing password also gives
// the entry name it is looked up under. The rest give the path of kz.ini under the directory, a
// createdb owned by the user, a CREATE ROLE with LOGIN, and the start of a pg_hba host line.
void ConnectionProblemTest::textNamesTheLoginAndWhatToDo_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("advice");

    QTest::newRow("wrong password")
        << Kind::PasswordRefused
        << u"cxycg-admin connect \"/srv/cxycg\" --host db-server.local --port 5433 --database "
           "ledger --user clerk"_s;
    QTest::newRow("no password")
        << Kind::PasswordMissing
        << u"cxycg-admin connect \"/srv/cxycg\" --host db-server.local --port 5433 --database "
           "ledger --user clerk"_s;
    // Where the password is looked for, under which name.
    QTest::newRow("no password: the entry")
        << Kind::PasswordMissing << u"postgresql:clerk@db-server.local:5433/ledger"_s;
    QTest::newRow("unreachable") << Kind::ServerUnreachable << u"/srv/cxycg/sjkrd/kz.ini"_s;
    QTest::newRow("database missing") << Kind::DatabaseMissing << u"createdb -O clerk ledger"_s;
    QTest::newRow("unknown user") << Kind::UnknownUser << u"CREATE ROLE clerk LOGIN"_s;
    QTest::newRow("pg_hba") << Kind::NotAllowedByHost << u"host ledger clerk"_s;
}

// Whatever the kind, the text must name host:port, the database and the user, include the advice,
// and quote the server's words unchanged.
void ConnectionProblemTest::textNamesTheLoginAndWhatToDo()
{
    QFETCH(Kind, kind);
    QFETCH(QString, advice);
    ConnectionProblem problem;
    problem.kind = kind;
    problem.serverText = u"FATAL:  原话"_s;

    const QString text = connectionProblemText(ledgerConfig(), problem, u"/srv/cxycg"_s);

    QVERIFY2(text.contains(u"db-server.local:5433"_s), qPrintable(text));
    QVERIFY2(text.contains(u"数据库 ledger"_s), qPrintable(text));
    QVERIFY2(text.contains(u"用户 clerk"_s), qPrintable(text));
    QVERIFY2(text.contains(advice), qPrintable(text));
    QVERIFY2(text.contains(u"FATAL:  原话"_s), qPrintable(text));
}

// Without a server the table gets no rows. When CXYCG_REQUIRE_POSTGRESQL is set, a missing server
// ends the run instead of passing quietly.
void ConnectionProblemTest::realServerRefusalsAreToldApart_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("databaseName");
    QTest::addColumn<QString>("user");
    QTest::addColumn<Kind>("kind");

    if (!testing::postgresAvailable()) {
        if (qEnvironmentVariableIsSet("CXYCG_REQUIRE_POSTGRESQL"))
            qFatal("PostgreSQL is required but CXYCG_TEST_PG_HOST is not set");
        return;
    }
    const DatabaseConfig server = testing::postgresConfig(u"postgres"_s);
    QTest::newRow("database missing") << server.host << server.port << u"no_such_ledger"_s
                                      << server.user << Kind::DatabaseMissing;
    QTest::newRow("no such role") << server.host << server.port << u"postgres"_s
                                  << u"no_such_clerk"_s << Kind::UnknownUser;
    // Nothing listens on port 1: neither a socket of that number in the server's directory, nor
    // a TCP port on this machine.
    QTest::newRow("no server at the socket")
        << server.host << 1 << u"postgres"_s << server.user << Kind::ServerUnreachable;
    QTest::newRow("no server at the port")
        << u"127.0.0.1"_s << 1 << u"postgres"_s << server.user << Kind::ServerUnreachable;
}

// The open must fail with the expected kind. Its lastError must repeat the host and port as given,
// the database, the user and the server's own words.
void ConnectionProblemTest::realServerRefusalsAreToldApart()
{
    // Skips on a run without the test server, when the data table above was left empty.
    if (!testing::postgresAvailable())
        QSKIP("no PostgreSQL server for this run");
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, databaseName);
    QFETCH(QString, user);
    QFETCH(Kind, kind);
    DatabaseConfig config = testing::postgresConfig(databaseName);
    config.host = host;
    config.port = port;
    config.user = user;
    Database database;

    QVERIFY(!database.open(config));

    QVERIFY2(database.connectionProblem().kind == kind,
             qPrintable(database.connectionProblem().serverText));
    const QString said = database.lastError();
    QVERIFY2(said.contains(u"%1:%2"_s.arg(host).arg(port)), qPrintable(said));
    QVERIFY2(said.contains(databaseName), qPrintable(said));
    QVERIFY2(said.contains(user), qPrintable(said));
    QVERIFY2(said.contains(database.connectionProblem().serverText), qPrintable(said));
}

QTEST_GUILESS_MAIN(ConnectionProblemTest)
#include "tst_connection_problem.moc"
