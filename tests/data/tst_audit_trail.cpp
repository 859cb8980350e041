/*
 * Tests the audit trail in three parts. It checks how record ids are packed into range text and
 * read back, and how changed fields go to text and back. It then checks how recordAuditEvent
 * writes rows into the trail table on each backend. Each database test builds a fresh ledger with
 * ledger() and reads it back with trail(), which returns rows in the order they were written. The
 * expected rules are that a row lands only when the caller's transaction commits, a correction
 * without fields leaves no row, and no row can be updated, deleted or truncated. On a PostgreSQL
 * server that last rule holds both through a trigger and through the owning role's rights.
 */
#include "data/audit_trail.h"
#include "data/database.h"
#include "data/ledger_records.h"
#include "test_store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

// Lets AuditAction serve as a QTest data column, as
// leavesNoRowOfACorrectionThatChangedNothing_data needs.
Q_DECLARE_METATYPE(cxycg::AuditAction)

namespace {

// A failure here ends the whole run with qFatal, so no test row ever runs against a store without
// the ledger schema.
std::unique_ptr<Database> ledger(const testing::TestStore &store)
{
    std::unique_ptr<Database> database = store.connect();
    if (!database->createLedgerSchema())
        qFatal("cannot create the ledger: %s", qPrintable(database->lastError()));
    return database;
}

// Every row of the audit table; a failed read stops the run and prints the store's error.
QList<AuditRecord> trail(Database &database)
{
    QList<AuditRecord> records;
    QString error;
    if (!auditTable().readAll(database, &records, &error))
        qFatal("cannot read the trail: %s", qPrintable(error));
    return records;
}

// The standard event: a remittance correction of record 42. Its field values hold a comma inside a
// number, a line break, double quotes and an empty value, so every text round trip has to escape
// them.
AuditEvent remittanceCorrection()
{
    AuditEvent event;
    event.action = AuditAction::RemittanceCorrected;
    event.table = remittanceTable().stored().name();
    event.recordIds = {42};
    event.fields = {{u"现金"_s, u"100"_s, u"1,000.5"_s}, {u"备注"_s, u"第一行\n\"引号\""_s, {}}};
    return event;
}

} // namespace

class AuditTrailTest : public QObject {
    Q_OBJECT

private slots:
    void keepsIdsAsRanges_data();
    void keepsIdsAsRanges();
    void refusesMalformedRanges_data();
    void refusesMalformedRanges();
    void keepsFieldsAsWritten();
    void recordsTheChangeWithItsOperatorAndWorkstation_data();
    void recordsTheChangeWithItsOperatorAndWorkstation();
    void leavesNoRowOfACorrectionThatChangedNothing_data();
    void leavesNoRowOfACorrectionThatChangedNothing();
    void leavesNoRowOfAChangeRolledBack_data();
    void leavesNoRowOfAChangeRolledBack();
    void refusesToChangeOrDeleteARow_data();
    void refusesToChangeOrDeleteARow();
    void ownerOfTheServersTrailMayOnlyAddToIt();
};

// Each row gives the ids, the text idRangesText must make of them, and what idsFromRanges reads
// back. Ids are sorted first, so {3,1,2} becomes "1-3". A run of two or more becomes a range, so
// {5,6,7} gives "5-7". Duplicates are dropped, so {2,2,3} gives "2-3" and reads back as {2,3}. No
// ids give empty text.
void AuditTrailTest::keepsIdsAsRanges_data()
{
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<QList<qint64>>("readBack");
    QTest::newRow("none") << QList<qint64>{} << QString() << QList<qint64>{};
    QTest::newRow("one") << QList<qint64>{7} << u"7"_s << QList<qint64>{7};
    QTest::newRow("a run out of order")
        << QList<qint64>{3, 1, 2} << u"1-3"_s << QList<qint64>{1, 2, 3};
    QTest::newRow("runs and singles")
        << QList<qint64>{1, 3, 5, 6, 7, 10} << u"1,3,5-7,10"_s << QList<qint64>{1, 3, 5, 6, 7, 10};
    QTest::newRow("twice") << QList<qint64>{2, 2, 3} << u"2-3"_s << QList<qint64>{2, 3};
}

void AuditTrailTest::keepsIdsAsRanges()
{
    QFETCH(QList<qint64>, ids);
    QFETCH(QString, ranges);
    QFETCH(QList<qint64>, readBack);
    QCOMPARE(idRangesText(ids), ranges);
    QCOMPARE(idsFromRanges(ranges), readBack);
}

// A malformed text yields no ids at all, even when part of it parses: "1,x" gives an empty list,
// not {1}.
void AuditTrailTest::refusesMalformedRanges_data()
{
    QTest::addColumn<QString>("ranges");
    QTest::newRow("open end") << u"1-"_s;
    QTest::newRow("backwards") << u"5-3"_s;
    QTest::newRow("not a number") << u"1,x"_s;
}

void AuditTrailTest::refusesMalformedRanges()
{
    QFETCH(QString, ranges);
    QVERIFY(idsFromRanges(ranges).isEmpty());
}

// Fields must survive text and back unchanged, and no fields must give empty text. Text that is
// not JSON, or an entry of two strings where the event's entries have three, must read back as no
// fields.
void AuditTrailTest::keepsFieldsAsWritten()
{
    const AuditFields fields = remittanceCorrection().fields;
    QCOMPARE(auditFieldsFromText(auditFieldsText(fields)), fields);
    QVERIFY(auditFieldsText({}).isEmpty());
    QVERIFY(auditFieldsFromText(u"[[\"a\",\"b\"]]"_s).isEmpty());
    QVERIFY(auditFieldsFromText(u"not json"_s).isEmpty());
}

void AuditTrailTest::recordsTheChangeWithItsOperatorAndWorkstation_data()
{
    testing::addBackendRows();
}

// The second event names its own operator (李四), which has to win over the connection's operator
// (张三). The stored action and table are display names, and the ids are range text. The count is 1
// for the single id 42 and 0 for the failed login, which names no record.
void AuditTrailTest::recordsTheChangeWithItsOperatorAndWorkstation()
{
    QFETCH(Backend, backend);
    testing::TestStore store(backend);
    std::unique_ptr<Database> database = ledger(store);
    database->setOperator(u"张三"_s);
    // Together with the extra second taken off in the check, the accepted time window starts two
    // seconds before the write and ends one second after the commit.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    {
        Transaction transaction(*database);
        QString error;
        QVERIFY2(recordAuditEvent(*database, remittanceCorrection(), &error), qPrintable(error));
        AuditEvent failedLogin;
        failedLogin.action = AuditAction::LoginFailed;
        failedLogin.operatorAccount = u"李四"_s;
        QVERIFY2(recordAuditEvent(*database, failedLogin, &error), qPrintable(error));
        QVERIFY(transaction.commit());
    }
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QList<AuditRecord> records = trail(*database);
    // Both events were written in one committed transaction, and they must come back in the order
    // written.
    QCOMPARE(records.size(), 2);
    const AuditRecord &correction = records.at(0);
    QCOMPARE(correction.operatorAccount, u"张三"_s);
    QCOMPARE(correction.workstation, QSysInfo::machineHostName());
    QCOMPARE(correction.action, u"汇款更正"_s);
    QCOMPARE(correction.table, u"汇款明细库"_s);
    QCOMPARE(correction.recordIds, u"42"_s);
    QCOMPARE(correction.count, 1);
    QCOMPARE(auditFieldsFromText(correction.changes), remittanceCorrection().fields);
    QVERIFY2(correction.time >= before.addSecs(-1) && correction.time <= after,
             qPrintable(correction.time.toString(Qt::ISODate)));
    QCOMPARE(records.at(1).operatorAccount, u"李四"_s);
    QCOMPARE(records.at(1).action, u"登录失败"_s);
    QCOMPARE(records.at(1).count, 0);
}

// Only the correction and header kinds are dropped when they carry no fields; a failed login or an
// initialise is written without any.
void AuditTrailTest::leavesNoRowOfACorrectionThatChangedNothing_data()
{
    QTest::addColumn<AuditAction>("action");
    QTest::addColumn<bool>("written");
    QTest::newRow("line corrected") << AuditAction::Correction << false;
    QTest::newRow("remittance corrected") << AuditAction::RemittanceCorrected << false;
    QTest::newRow("expense corrected") << AuditAction::ExpenseCorrected << false;
    QTest::newRow("header changed") << AuditAction::HeaderChanged << false;
    // What happened without fields of its own is still a change.
    QTest::newRow("login failed") << AuditAction::LoginFailed << true;
    QTest::newRow("initialise") << AuditAction::Initialise << true;
}

void AuditTrailTest::leavesNoRowOfACorrectionThatChangedNothing()
{
    QFETCH(AuditAction, action);
    QFETCH(bool, written);
    // Uses SQLite only: the rule under test lives in recordAuditEvent, not in the backend.
    testing::TestStore store(Backend::Sqlite);
    std::unique_ptr<Database> database = ledger(store);
    AuditEvent event = remittanceCorrection();
    event.action = action;
    // Clearing the fields is what makes the correction one that changed nothing.
    event.fields.clear();
    QString error;
    QVERIFY2(recordAuditEvent(*database, event, &error), qPrintable(error));
    QCOMPARE(trail(*database).size(), written ? 1 : 0);
}

void AuditTrailTest::leavesNoRowOfAChangeRolledBack_data()
{
    testing::addBackendRows();
}

// The transaction goes out of scope without commit. Because the trail must then be empty, the
// audit row has to belong to the caller's transaction, not to one of its own.
void AuditTrailTest::leavesNoRowOfAChangeRolledBack()
{
    QFETCH(Backend, backend);
    testing::TestStore store(backend);
    std::unique_ptr<Database> database = ledger(store);
    {
        Transaction transaction(*database);
        QString error;
        QVERIFY(recordAuditEvent(*database, remittanceCorrection(), &error));
    }
    QVERIFY(trail(*database).isEmpty());
}

// TRUNCATE rows are added only for PostgreSQL, since SQLite has no TRUNCATE statement.
void AuditTrailTest::refusesToChangeOrDeleteARow_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("statement");
    for (const auto &[label, backend] : testing::backends()) {
        QTest::newRow(label + " update")
            << backend << u"UPDATE \"审计记录\" SET \"操作员\" = 'x'"_s;
        QTest::newRow(label + " delete") << backend << u"DELETE FROM \"审计记录\""_s;
        if (backend == Backend::PostgreSql)
            QTest::newRow(label + " truncate") << backend << u"TRUNCATE \"审计记录\""_s;
    }
}

// One row is committed first, so that each refused statement has a row it could have touched.
void AuditTrailTest::refusesToChangeOrDeleteARow()
{
    QFETCH(Backend, backend);
    QFETCH(QString, statement);
    testing::TestStore store(backend);
    std::unique_ptr<Database> database = ledger(store);
    QString error;
    {
        Transaction transaction(*database);
        QVERIFY(recordAuditEvent(*database, remittanceCorrection(), &error));
        QVERIFY(transaction.commit());
    }
    // The tests' PostgreSQL login is a superuser, whom no revoked right stops: the trigger does.
    QVERIFY(!database->execute(statement));
    // The refusal must carry the trigger's own message, not just any error.
    QVERIFY2(database->lastError().contains(u"审计记录只可添加"_s),
             qPrintable(database->lastError()));
    const QList<AuditRecord> records = trail(*database);
    QCOMPARE(records.size(), 1);
    // The operator is still empty: this connection set none and remittanceCorrection names none,
    // so the UPDATE's 'x' never landed.
    QCOMPARE(records.first().operatorAccount, QString());
}

// Runs only against the test PostgreSQL server and is skipped without it.
void AuditTrailTest::ownerOfTheServersTrailMayOnlyAddToIt()
{
    if (!testing::postgresAvailable())
        QSKIP("needs the test PostgreSQL server");
    testing::TestStore store(Backend::PostgreSql);
    std::unique_ptr<Database> database = store.connect();
    // A ledger made by a role of its own, as on a real server, which owns the trail it made.
    QVERIFY(database->execute(u"DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
                              "'cxycg_trail_owner') THEN CREATE ROLE cxycg_trail_owner; END IF; "
                              "END $$"_s));
    // Without CREATE on the public schema, the role could not build the ledger in the SET ROLE
    // that follows.
    QVERIFY(database->execute(u"GRANT CREATE ON SCHEMA public TO cxycg_trail_owner"_s));
    QVERIFY(database->execute(u"SET ROLE cxycg_trail_owner"_s));
    QVERIFY2(database->createLedgerSchema(), qPrintable(database->lastError()));
    QString error;
    {
        Transaction transaction(*database);
        QVERIFY2(recordAuditEvent(*database, remittanceCorrection(), &error), qPrintable(error));
        QVERIFY(transaction.commit());
    }
    // Without the trigger, the owner's own rights still keep the rows as written.
    QVERIFY(database->execute(u"RESET ROLE"_s));
    // The trigger is dropped as the login, then the role is taken up again, so that only the
    // owner's rights can refuse the statements.
    QVERIFY(database->execute(u"DROP TRIGGER \"审计记录_只可添加\" ON \"审计记录\""_s));
    QVERIFY(database->execute(u"SET ROLE cxycg_trail_owner"_s));
    for (const QString &statement : {u"UPDATE \"审计记录\" SET \"操作员\" = 'x'"_s,
                                     u"DELETE FROM \"审计记录\""_s, u"TRUNCATE \"审计记录\""_s}) {
        QSqlQuery query(database->connection());
        QVERIFY2(!query.exec(statement), qPrintable(statement));
        // Each statement must fail on rights, SQLSTATE 42501, not on the dropped trigger's
        // message.
        QCOMPARE(query.lastError().nativeErrorCode(), u"42501"_s); // insufficient privilege
    }
    QVERIFY(database->execute(u"RESET ROLE"_s));
    // Read back as the login, the single committed row is still there.
    QCOMPARE(trail(*database).size(), 1);
}

QTEST_GUILESS_MAIN(AuditTrailTest)
#include "tst_audit_trail.moc"
