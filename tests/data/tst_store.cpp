/*
 * Tests the ledger store on each backend the test store offers, with some SQLite-only checks. They
 * cover building the template tables and the admin operator. They check that the SQL num function
 * reads text as numberFromText does, including amounts past a double's range and the schema
 * upgrade that fixes an older reading. Running numbers are checked both as pure text arithmetic
 * and as taken from each table. Transactions roll back unless committed, and a nested Transaction
 * acts as a savepoint. Further tests cover BulkInsert matching row inserts, the stored date text,
 * password hashing, refusing to create a missing SQLite file, and a page cache sized by the file.
 */
#include "data/bulk_insert.h"
#include "data/password.h"
#include "data/record_set.h"
#include "data/running_number.h"
#include "data/schema_upgrade.h"
#include "data/schema_versions.h"
#include "data/sql_dialect.h"
#include "data/text_forms.h"
#include "number_from_text_cases.h"
#include "test_store.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <cmath>

using namespace cxycg;
using namespace Qt::StringLiterals;
using cxycg::testing::TestStore;

namespace {

// Inserts one running number into the table and column its rule names, each quoted for the
// dialect, so a later take sees it as the newest value.
bool appendNumber(Database &database, RunningNumber number, const QString &value)
{
    const RunningNumberRule &rule = runningNumberRule(number);
    return database.execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
            .arg(SqlDialect::quoted(tableName(rule.table)), SqlDialect::quoted(rule.column)),
        {value});
}

} // namespace

class StoreTest : public QObject {
    Q_OBJECT

private slots:
    // The backend rows add the backend column that the test fetches.
    void templateHoldsTheNineTablesAndAdmin_data() { testing::addBackendRows(); }
    void templateHoldsTheNineTablesAndAdmin();
    void numReadsTextsAsTheProgramDoes_data() { testing::addBackendRows(); }
    void numReadsTextsAsTheProgramDoes();
    void nextRunningNumber_data();
    void nextRunningNumber();
    void datesAreStoredInOneTextForm_data();
    void datesAreStoredInOneTextForm();
    void takesTheNextNumberOfEachTable_data() { testing::addBackendRows(); }
    void takesTheNextNumberOfEachTable();
    void transactionRollsBackUnlessCommitted_data() { testing::addBackendRows(); }
    void transactionRollsBackUnlessCommitted();
    void innerTransactionIsASavepoint_data();
    void innerTransactionIsASavepoint();
    void bulkInsertStoresWhatARowInsertStores_data() { testing::addBackendRows(); }
    void bulkInsertStoresWhatARowInsertStores();
    void storedPasswords();
    void missingSqliteFileIsNotCreated();
    void pageCacheGrowsWithTheLedgerFile_data();
    void pageCacheGrowsWithTheLedgerFile();
};

void StoreTest::templateHoldsTheNineTablesAndAdmin()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    const QString stored = hashPassword(QStringLiteral("初始密码"));
    // The template is given an already hashed password, which the admin row must then verify
    // against the plain one.
    QVERIFY2(database->createTemplate(stored), qPrintable(database->lastError()));

    for (const TableDefinition &table : ledgerTables()) {
        QSqlQuery query(database->connection());
        // Selecting every column checks that the table exists and that its columns come in the
        // defined order.
        QVERIFY2(query.exec(QStringLiteral("SELECT * FROM %1").arg(SqlDialect::quoted(table.name))),
                 qPrintable(table.name));
        const QSqlRecord record = query.record();
        QCOMPARE(record.count(), table.columns.size());
        for (int i = 0; i < table.columns.size(); ++i)
            QCOMPARE(record.fieldName(i), table.columns.at(i).name);
    }
    QCOMPARE(ledgerTables().size(), 9);
    QCOMPARE(ledgerTable(LedgerTable::PendingLines).columns.size(), 22);

    RecordSet records(database.get());
    QVERIFY(records.openTable(LedgerTable::Operators));
    // The operators table holds exactly one row, the admin account, with a login count of 0.
    QCOMPARE(records.recordCount(), 1);
    QCOMPARE(records.readField(QStringLiteral("登录账号")), QStringLiteral("admin"));
    QVERIFY(verifyPassword(records.readField(QStringLiteral("密码")), QStringLiteral("初始密码")));
    QCOMPARE(records.readField(QStringLiteral("登录次数")), QStringLiteral("0"));
    // The line, site and issue-number tables start with no rows.
    for (LedgerTable table : {LedgerTable::PendingLines, LedgerTable::ApprovedLines,
                              LedgerTable::Sites, LedgerTable::IssueNumbers}) {
        QVERIFY(records.openTable(table));
        QCOMPARE(records.recordCount(), 0);
    }
}

// Many rows written at once are stored exactly as the same rows written one insert each: nulls,
// empty texts, numbers, truth values, dates, characters outside the basic plane, and a lone
// surrogate made U+FFFD; a row of the
// wrong length or one the table refuses fails with the store's words.
void StoreTest::bulkInsertStoresWhatARowInsertStores()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    // Two identical tables: one filled with one insert per row, the other through BulkInsert, so
    // their contents can be compared cell by cell.
    for (const QString &table : {u"逐行"_s, u"成批"_s}) {
        QVERIFY2(database->execute(u"CREATE TABLE \"%1\" (k BIGINT NOT NULL, t TEXT, "
                                   "n BIGINT, d DOUBLE PRECISION, w TEXT)"_s.arg(table)),
                 qPrintable(database->lastError()));
    }
    // Row 3 holds a lone high surrogate, which both paths store as U+FFFD; row 4 holds both a
    // typed null integer and an untyped null.
    const QList<QVariantList> rows = {
        {1, QString(), 7, 2.5, true},
        {2, u""_s, qint64(1) << 40, -0.125, false},
        {3, u"半个\xD800对"_s, QVariant(), 1e12, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))},
        {4, u"钢管 DN20"_s, QVariant(QMetaType::fromType<qint64>()), QVariant(), QDate(2024, 1, 2)},
        {5, u"𠀀 outside the basic plane 😀"_s, 0, 0.0, u"李's"_s},
    };
    const QStringList columns{u"k"_s, u"t"_s, u"n"_s, u"d"_s, u"w"_s};
    {
        // Both fillings share one transaction, and flush comes before commit so every added row is
        // inside what is committed.
        Transaction transaction(*database);
        BulkInsert bulk(*database, u"成批"_s, columns);
        for (const QVariantList &row : rows) {
            QVERIFY2(database->execute(
                         u"INSERT INTO \"逐行\" (k, t, n, d, w) VALUES (?, ?, ?, ?, ?)"_s, row),
                     qPrintable(database->lastError()));
            QVERIFY2(bulk.add(row), qPrintable(bulk.lastError()));
        }
        QVERIFY2(bulk.flush(), qPrintable(bulk.lastError()));
        QVERIFY(transaction.commit());
    }
    // Renders a table as a flat list of cell texts with NULL spelled out, or as the single error
    // text if the select fails, so a failure shows up in the comparison.
    const auto stored = [&](const QString &table) {
        QSqlQuery query(database->connection());
        const QString sql = u"SELECT k, t, n, d, w FROM \"%1\" ORDER BY k"_s.arg(table);
        if (!query.exec(sql))
            return QStringList{query.lastError().text()};
        QStringList cells;
        while (query.next()) {
            for (int column = 0; column < 5; ++column) {
                const QVariant value = query.value(column);
                cells << (value.isNull() ? u"NULL"_s : value.toString());
            }
        }
        return cells;
    };
    QCOMPARE(stored(u"成批"_s), stored(u"逐行"_s));
    // Five rows of five columns give 25 cells.
    QCOMPARE(stored(u"成批"_s).size(), 25);
    QVERIFY(stored(u"成批"_s).contains(u"半个\uFFFD对"_s));

    // This transaction is never committed, so it rolls back when the test ends and the refused
    // rows leave nothing.
    Transaction transaction(*database);
    BulkInsert bulk(*database, u"成批"_s, columns);
    // A row two values short may be refused by add or only at flush; either way an error must be
    // left.
    QVERIFY(!bulk.add({5, u"少一列"_s}) || !bulk.flush());
    QVERIFY(!bulk.lastError().isEmpty());
    BulkInsert refused(*database, u"成批"_s, columns);
    // A null key breaks the NOT NULL on k.
    QVERIFY(!refused.add({QVariant(), u"无键"_s, 1, 1.0, u"x"_s}) || !refused.flush());
    QVERIFY(!refused.lastError().isEmpty());
}

void StoreTest::numReadsTextsAsTheProgramDoes()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());

    // Each shared case checks both the C++ reading and the SQL function against one expected
    // value, compared exactly as doubles.
    for (const auto &c : testing::numberFromTextCases) {
        const QString text = QString::fromUtf8(c.text);
        const QVariant value = database->scalar(QStringLiteral("SELECT num(?)"), {text});
        QVERIFY2(value.isValid(), qPrintable(text + QLatin1Char(' ') + database->lastError()));
        QCOMPARE(numberFromText(text), c.expected);
        QVERIFY2(value.toDouble() == c.expected,
                 qPrintable(QStringLiteral("num(%1) gave %2").arg(text, value.toString())));
    }
    // NULL, as an empty text column holds it, reads as 0; sums go through the same reading.
    QCOMPARE(database->scalar(QStringLiteral("SELECT num(NULL)")).toDouble(), 0.0);
    // An amount past the range of a double counts 0 and leaves the others' sum as it is.
    QVERIFY(database->execute(QStringLiteral("INSERT INTO \"采购出入库\" (\"采购金额\") VALUES "
                                             "('１２.５元'), (NULL), ('-2.5'), ('abc'), "
                                             "('1e400'), ('-1e400')")));
    // The sum of 10 is 12.5 less 2.5; the NULL, the text with no number and both amounts past the
    // double range each count 0.
    QCOMPARE(database->scalar(QStringLiteral("SELECT SUM(num(\"采购金额\")) FROM \"采购出入库\""))
                 .toDouble(),
             10.0);
    if (backend == Backend::Sqlite) {
        // A value SQLite holds as a number, not a text, is read by the same rule.
        QCOMPARE(database->scalar(QStringLiteral("SELECT num(9e999)")).toDouble(), 0.0);
        QCOMPARE(database->scalar(QStringLiteral("SELECT num(-9e999)")).toDouble(), 0.0);
        QCOMPARE(database->scalar(QStringLiteral("SELECT num(2.5)")).toDouble(), 2.5);
    }
    if (backend == Backend::PostgreSql) {
        // A large table gets a parallel plan; the function has to keep working in one.
        QVERIFY(database->execute(QStringLiteral("SET force_parallel_mode = on")));
        QVERIFY(database->execute(QStringLiteral("SET parallel_setup_cost = 0")));
        QVERIFY(database->execute(QStringLiteral("SET min_parallel_table_scan_size = 0")));
        const QVariant sum =
            database->scalar(QStringLiteral("SELECT SUM(num(\"采购金额\")) FROM \"采购出入库\""));
        QVERIFY2(sum.isValid(), qPrintable(database->lastError()));
        QCOMPARE(sum.toDouble(), 10.0);

        // A store of the version before such an amount read as 0 holds a reading that gave
        // infinity; its upgrade replaces it.
        QVERIFY(database->execute(QStringLiteral(
            "CREATE OR REPLACE FUNCTION num_general(t text) RETURNS double precision "
            "LANGUAGE sql IMMUTABLE AS $$ SELECT 'Infinity'::double precision $$")));
        // Finds the version just before the last step in the list that changes num, so recording
        // it makes the upgrade run that step again over the planted function.
        int beforeLastNumChange = 1;
        for (const SchemaStep &step : schemaStepsAfter(1, database->dialect())) {
            if (step.changesNum)
                beforeLastNumChange = step.version - 1;
        }
        QVERIFY(recordSchemaVersion(*database, beforeLastNumChange));
        // The infinite result confirms num now goes through the planted function, so the 0 after
        // the upgrade shows it was replaced.
        QVERIFY(std::isinf(database->scalar(QStringLiteral("SELECT num('1e400')")).toDouble()));
        // The upgrade is given a backup directory, which is created first.
        QVERIFY(QDir().mkpath(store.directory() + u"/数据库备份"_s));
        const SchemaUpgrade upgrade =
            bringSchemaUpToDate(*database, store.directory() + u"/数据库备份"_s);
        QVERIFY2(upgrade.outcome == SchemaUpgrade::Outcome::Upgraded, qPrintable(upgrade.message));
        QCOMPARE(database->scalar(QStringLiteral("SELECT num('1e400')")).toDouble(), 0.0);
        // An ordinary exponent still reads as its number after the upgrade.
        QCOMPARE(database->scalar(QStringLiteral("SELECT num('1e3')")).toDouble(), 1000.0);
    }
}

// The stored form sorts as a date and reads back to the same second; milliseconds are dropped.
void StoreTest::datesAreStoredInOneTextForm_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("stored");
    QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 5), QTime(0, 0))
                              << u"2026-01-05 00:00:00"_s;
    QTest::newRow("last second of a year")
        << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)) << u"1999-12-31 23:59:59"_s;
    QTest::newRow("first year of four digits")
        << QDateTime(QDate(1000, 2, 3), QTime(4, 5, 6)) << u"1000-02-03 04:05:06"_s;
    QTest::newRow("last year of four digits")
        << QDateTime(QDate(9999, 10, 11), QTime(12, 13, 14)) << u"9999-10-11 12:13:14"_s;
    // Year 999 is padded to four digits as 0999.
    QTest::newRow("year of three digits")
        << QDateTime(QDate(999, 7, 8), QTime(9, 10, 11)) << u"0999-07-08 09:10:11"_s;
    // An invalid date-time is stored as a null text and is not parsed back.
    QTest::newRow("no date") << QDateTime() << QString();
}

void StoreTest::datesAreStoredInOneTextForm()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, stored);
    QCOMPARE(storedDateText(value), stored);
    // Parsing the stored text must give the input with its milliseconds taken off.
    if (value.isValid())
        QCOMPARE(parseStoredDate(stored), value.addMSecs(-value.time().msec()));
}

void StoreTest::nextRunningNumber_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("prefixLength");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("next");
    const QString cd = QStringLiteral("CD000001");
    // With no last value, the first number itself is returned.
    QTest::newRow("empty gives the first") << QString() << 2 << 6 << cd << cd;
    QTest::newRow("CD") << QStringLiteral("CD000041") << 2 << 6 << cd << QStringLiteral("CD000042");
    // D009 with a one-letter prefix and three digits: 9 + 1 = 10, padded to D010.
    QTest::newRow("carry") << QStringLiteral("D009") << 1 << 3 << QStringLiteral("D001")
                           << QStringLiteral("D010");
    // A counter at its largest wraps to all zeros rather than growing a digit.
    QTest::newRow("wraps") << QStringLiteral("RD999999") << 2 << 6 << QStringLiteral("RD000001")
                           << QStringLiteral("RD000000");
    QTest::newRow("RMB") << QStringLiteral("RMB00099") << 3 << 5 << QStringLiteral("RMB00001")
                         << QStringLiteral("RMB00100");
    QTest::newRow("short number reads prefix letters as 0")
        << QStringLiteral("D1") << 1 << 3 << QStringLiteral("D001") << QStringLiteral("D001");
    // The prefix is taken from the last value, not from first.
    QTest::newRow("typed prefix carries on")
        << QStringLiteral("XY000007") << 2 << 6 << cd << QStringLiteral("XY000008");
    // A counter too large for any number starts again at 1 under the last value's prefix.
    QTest::newRow("counter beyond any number starts again")
        << QStringLiteral("XX1e3000") << 2 << 6 << cd << QStringLiteral("XX000001");
}

void StoreTest::nextRunningNumber()
{
    QFETCH(QString, last);
    QFETCH(int, prefixLength);
    QFETCH(int, digits);
    QFETCH(QString, first);
    QFETCH(QString, next);
    QCOMPARE(cxycg::nextRunningNumber(last, prefixLength, digits, first), next);
}

void StoreTest::takesTheNextNumberOfEachTable()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());

    const QList<QPair<RunningNumber, QStringList>> expected = {
        {RunningNumber::IssueNumber, {QStringLiteral("CD000001"), QStringLiteral("CD000002")}},
        {RunningNumber::SiteNumber, {QStringLiteral("RD000001"), QStringLiteral("RD000002")}},
        {RunningNumber::RemittanceNumber, {QStringLiteral("RMB00001"), QStringLiteral("RMB00002")}},
        {RunningNumber::RemitterNumber, {QStringLiteral("D001"), QStringLiteral("D002")}},
    };
    // Each number is taken, stored and committed in its own transaction, so the second take sees
    // the first number as the last.
    for (const auto &[number, numbers] : expected) {
        for (const QString &wanted : numbers) {
            Transaction transaction(*database);
            QVERIFY(transaction.isActive());
            const QString taken = takeNextRunningNumber(*database, number);
            QCOMPARE(taken, wanted);
            QVERIFY(appendNumber(*database, number, taken));
            QVERIFY(transaction.commit());
        }
    }

    // Deleting the last row gives its number again; an empty last value starts over.
    QVERIFY(database->execute(QStringLiteral(
        "DELETE FROM \"出库_记录\" WHERE \"ID\" = (SELECT MAX(\"ID\") FROM \"出库_记录\")")));
    {
        // Left uncommitted, this transaction ends rolled back.
        Transaction transaction(*database);
        QCOMPARE(takeNextRunningNumber(*database, RunningNumber::IssueNumber),
                 QStringLiteral("CD000002"));
    }
    // Appended with no transaction open, the empty value becomes the newest row.
    QVERIFY(appendNumber(*database, RunningNumber::IssueNumber, QString()));
    Transaction transaction(*database);
    QCOMPARE(takeNextRunningNumber(*database, RunningNumber::IssueNumber),
             QStringLiteral("CD000001"));
}

void StoreTest::transactionRollsBackUnlessCommitted()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    const QString insert = QStringLiteral("INSERT INTO \"汇款姓名录入\" (\"姓名\") VALUES (?)");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM \"汇款姓名录入\"");
    {
        Transaction transaction(*database);
        QVERIFY(database->execute(insert, {QStringLiteral("张三")}));
        // The failed statement does not make the transaction commit; it ends uncommitted and the
        // insert before it is gone too.
        QVERIFY(!database->execute(QStringLiteral("INSERT INTO 无此表 VALUES (1)")));
    }
    QCOMPARE(database->scalar(count).toInt(), 0);
    {
        Transaction transaction(*database);
        QVERIFY(database->execute(insert, {QStringLiteral("李四")}));
        QVERIFY(transaction.commit());
    }
    QCOMPARE(database->scalar(count).toInt(), 1);
}

// How the nested transaction ends in a row: it commits, it rolls back, or a statement inside it
// fails.
enum class Inner { Commits, RollsBack, Fails };
Q_DECLARE_METATYPE(Inner)

void StoreTest::innerTransactionIsASavepoint_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<Inner>("inner");
    QTest::addColumn<bool>("outerCommits");
    QTest::addColumn<QStringList>("kept");
    const QStringList all = {u"外"_s, u"内"_s, u"后"_s};
    const QStringList outerOnly = {u"外"_s, u"后"_s};
    // Four rows per backend: both commit, inner rolls back, inner fails, and outer rolls back
    // after an inner commit.
    for (const auto &[label, backend] : testing::backends()) {
        QTest::newRow(label + " both commit") << backend << Inner::Commits << true << all;
        QTest::newRow(label + " inner rolls back")
            << backend << Inner::RollsBack << true << outerOnly;
        // On PostgreSQL a failed statement spoils the whole transaction unless its savepoint is
        // rolled back.
        QTest::newRow(label + " inner fails") << backend << Inner::Fails << true << outerOnly;
        QTest::newRow(label + " outer rolls back")
            << backend << Inner::Commits << false << QStringList();
    }
}

void StoreTest::innerTransactionIsASavepoint()
{
    QFETCH(Backend, backend);
    QFETCH(Inner, inner);
    QFETCH(bool, outerCommits);
    QFETCH(QStringList, kept);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    const QString insert = u"INSERT INTO \"汇款姓名录入\" (\"姓名\") VALUES (?)"_s;
    {
        Transaction outer(*database);
        QVERIFY(outer.isActive());
        QVERIFY(database->execute(insert, {u"外"_s}));
        {
            // A Transaction opened while another is active is the nested level under test.
            Transaction nested(*database);
            QVERIFY(nested.isActive());
            QVERIFY(database->execute(insert, {u"内"_s}));
            if (inner == Inner::Commits)
                QVERIFY2(nested.commit(), qPrintable(database->lastError()));
            else if (inner == Inner::RollsBack)
                nested.rollback();
            else
                QVERIFY(!database->execute(u"INSERT INTO 无此表 VALUES (1)"_s));
        }
        // The outer transaction goes on whatever became of the inner one.
        QVERIFY2(database->execute(insert, {u"后"_s}), qPrintable(database->lastError()));
        if (outerCommits)
            QVERIFY2(outer.commit(), qPrintable(database->lastError()));
    }
    // Names are read ordered by ID, so they come back in insertion order, matching kept.
    QSqlQuery names(database->connection());
    QVERIFY(names.exec(u"SELECT \"姓名\" FROM \"汇款姓名录入\" ORDER BY \"ID\""_s));
    QStringList stored;
    while (names.next())
        stored << names.value(0).toString();
    QCOMPARE(stored, kept);
    // No transaction is left open: the next one begins at the outermost level again.
    Transaction next(*database);
    QVERIFY(next.isActive());
    QVERIFY(database->execute(insert, {u"新"_s}));
    QVERIFY(next.commit());
    // The count is read over a fresh connection, so the committed row must have reached the store.
    database = store.connect();
    // kept.size() + 1 adds the row from the last transaction to the rows the row expects.
    QCOMPARE(database->scalar(u"SELECT COUNT(*) FROM \"汇款姓名录入\""_s).toInt(), kept.size() + 1);
}

void StoreTest::storedPasswords()
{
    const QString stored = hashPassword(QStringLiteral("秘密 pass"));
    QVERIFY(isHashedPassword(stored));
    // The hash must fit within the store's longest text.
    QVERIFY(stored.size() <= maximumTextLength);
    QVERIFY(!stored.contains(QStringLiteral("秘密")));
    QVERIFY(verifyPassword(stored, QStringLiteral("秘密 pass")));
    QVERIFY(!verifyPassword(stored, QStringLiteral("秘密 Pass")));
    // An empty attempt fails against a real hash.
    QVERIFY(!verifyPassword(stored, QString()));
    QVERIFY(hashPassword(QStringLiteral("秘密 pass")) != stored); // salted

    // A password an older version kept as plain text.
    QVERIFY(!isHashedPassword(QStringLiteral("123456")));
    QVERIFY(verifyPassword(QStringLiteral("123456"), QStringLiteral("123456")));
    QVERIFY(!verifyPassword(QStringLiteral("123456"), QStringLiteral("1234567")));
    // No password stored yet lets nobody in.
    QVERIFY(!verifyPassword(QString(), QString()));
}

void StoreTest::missingSqliteFileIsNotCreated()
{
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("sjkrd/cxycg.mdb"));
    Database database;
    // Opened without the second argument that other tests pass as true, a missing file is not
    // created: the open fails, its error names the path, and no file appears.
    QVERIFY(!database.open(DatabaseConfig::sqlite(file)));
    QVERIFY(database.lastError().contains(file));
    QVERIFY(!QFileInfo::exists(file));
}

void StoreTest::pageCacheGrowsWithTheLedgerFile_data()
{
    QTest::addColumn<qint64>("fileMegabytes");
    QTest::addColumn<int>("cacheKib");
    // 0 and 120 MB keep the 32 MiB floor, 400 MB gives 51,200 KiB (50 MiB), and 568 MB gives 64
    // MiB.
    QTest::newRow("small ledger") << qint64(0) << 32 * 1024;
    QTest::newRow("200,000 lines") << qint64(120) << 32 * 1024;
    QTest::newRow("400 MB") << qint64(400) << 51200;
    QTest::newRow("a million lines with their indexes") << qint64(568) << 64 * 1024;
}

// The file is lengthened without being written (a sparse file of zeros past the ledger's pages,
// which SQLite leaves alone): the cache follows the file's size.
void StoreTest::pageCacheGrowsWithTheLedgerFile()
{
    QFETCH(qint64, fileMegabytes);
    QFETCH(int, cacheKib);
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("cxycg.mdb"));
    {
        Database database;
        QVERIFY(database.open(DatabaseConfig::sqlite(file), true));
        // An empty password is passed; only the admin row's presence is checked later.
        QVERIFY2(database.createTemplate(QString()), qPrintable(database.lastError()));
    }
    if (fileMegabytes > 0)
        QVERIFY(QFile::resize(file, fileMegabytes * 1024 * 1024));
    Database database;
    QVERIFY(database.open(DatabaseConfig::sqlite(file)));
    // A negative cache_size is a size in KiB, hence the minus sign.
    QCOMPARE(database.scalar(QStringLiteral("PRAGMA cache_size")).toInt(), -cacheKib);
    // The lengthened file still opens as the ledger with its one operator row.
    QCOMPARE(database.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作员\"")).toInt(), 1);
}

QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
