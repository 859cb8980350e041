#include "data/database.h"
#include "data/purchase_line.h"
#include "test_store.h"

#include <QProcess>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

// Stops or starts the throwaway server through the control script the test script provides.
bool controlServer(const QString &command)
{
    QProcess control;
    control.start(qEnvironmentVariable("CXYCG_TEST_PG_CONTROL"), {command});
    return control.waitForFinished(60000) && control.exitStatus() == QProcess::NormalExit &&
           control.exitCode() == 0;
}

PurchaseLine pendingLine(const QString &goodsName)
{
    PurchaseLine line;
    line.site = u"一号库"_s;
    line.stockInDate = QDateTime(QDate(2024, 5, 6), QTime(0, 0));
    line.goodsName = goodsName;
    line.quantity = u"3"_s;
    line.state.approval = ApprovalState::Pending;
    return line;
}

qint64 addLine(Database &database, const QString &goodsName, QString *error)
{
    qint64 id = 0;
    const LineColumns columns = {LineColumn::Site, LineColumn::StockInDate, LineColumn::GoodsName,
                                 LineColumn::Quantity, LineColumn::Approval};
    return insertLine(database, LedgerTable::PendingLines, pendingLine(goodsName), columns, &id,
                      error)
               ? id
               : 0;
}

int lineCount(Database &database)
{
    return database.scalar(u"SELECT count(*) FROM \"采购出入库\""_s).toInt();
}

} // namespace

// The shared server goes away while the program runs (stopped for maintenance, restarted after
// a crash). Nothing is half-written, the failure is said, and the program carries on by itself
// once the server is back. The test stops the one server every PostgreSQL test uses, so it runs
// alone.
class ServerOutageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void transactionInFlightIsRolledBackWhole();
    void failureIsSaidUntilTheServerIsBack();
    void idleConnectionIsRenewedAtTheNextTransaction();

private:
    std::unique_ptr<testing::TestStore> m_store;
    std::unique_ptr<Database> m_database;
};

void ServerOutageTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("CXYCG_TEST_PG_CONTROL")) {
        if (qEnvironmentVariableIsSet("CXYCG_REQUIRE_POSTGRESQL"))
            QFAIL("PostgreSQL is required, but CXYCG_TEST_PG_CONTROL does not say how to stop it");
        QSKIP("no throwaway PostgreSQL server to stop and start");
    }
}

void ServerOutageTest::init()
{
    m_store = std::make_unique<testing::TestStore>(Backend::PostgreSql);
    m_database = m_store->connect();
    QVERIFY(m_database->createLedgerSchema());
    QString error;
    QVERIFY2(addLine(*m_database, u"螺丝"_s, &error) > 0, qPrintable(error));
}

void ServerOutageTest::cleanup()
{
    // Whatever a test left, the next one finds the server running.
    controlServer(u"start"_s);
    m_database.reset();
    m_store.reset();
}

void ServerOutageTest::transactionInFlightIsRolledBackWhole()
{
    QString error;
    {
        Transaction transaction(*m_database);
        QVERIFY(transaction.isActive());
        QVERIFY2(addLine(*m_database, u"垫片"_s, &error) > 0, qPrintable(error));
        QVERIFY2(addLine(*m_database, u"螺母"_s, &error) > 0, qPrintable(error));
        QVERIFY(controlServer(u"stop"_s));
        QVERIFY(!transaction.commit());
        QVERIFY(!m_database->lastError().isEmpty());
    }
    QVERIFY(controlServer(u"start"_s));
    QCOMPARE(lineCount(*m_database), 1);
    // The program goes on without being restarted.
    QVERIFY2(addLine(*m_database, u"垫片"_s, &error) > 0, qPrintable(error));
    QCOMPARE(lineCount(*m_database), 2);
}

void ServerOutageTest::failureIsSaidUntilTheServerIsBack()
{
    QVERIFY(controlServer(u"stop"_s));
    // The first statement finds the connection gone; the next ones cannot connect again. Each
    // says that the server went away and that the program will try again; the store's own
    // statements name the server.
    QVERIFY(!m_database->scalar(u"SELECT 1"_s).isValid());
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString error;
        QCOMPARE(addLine(*m_database, u"垫片"_s, &error), 0);
        QVERIFY2(error.contains(u"与数据库服务器的连接已断开"_s) &&
                     error.contains(u"下次操作时程序会再次连接"_s),
                 qPrintable(error));
        Transaction transaction(*m_database);
        QVERIFY(!transaction.isActive());
        const QString said = m_database->lastError();
        QVERIFY2(said.contains(u"无法连接数据库服务器"_s) &&
                     said.contains(m_store->config().description()),
                 qPrintable(said));
    }
    QVERIFY(controlServer(u"start"_s));
    QCOMPARE(lineCount(*m_database), 1);
    QString error;
    QVERIFY2(addLine(*m_database, u"垫片"_s, &error) > 0, qPrintable(error));
    QCOMPARE(lineCount(*m_database), 2);
}

void ServerOutageTest::idleConnectionIsRenewedAtTheNextTransaction()
{
    QVERIFY(controlServer(u"stop"_s));
    QVERIFY(controlServer(u"start"_s));
    // The connection is dead but nothing has noticed yet: the transaction's first statement
    // finds out, and the transaction goes on on a new connection.
    Transaction transaction(*m_database);
    QVERIFY2(transaction.isActive(), qPrintable(m_database->lastError()));
    QString error;
    QVERIFY2(addLine(*m_database, u"垫片"_s, &error) > 0, qPrintable(error));
    QVERIFY2(transaction.commit(), qPrintable(m_database->lastError()));
    QCOMPARE(lineCount(*m_database), 2);
}

QTEST_GUILESS_MAIN(ServerOutageTest)
#include "tst_server_outage.moc"
