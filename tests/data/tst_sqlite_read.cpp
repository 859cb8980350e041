/*
 * Checks that SqliteRead, run straight on the sqlite3 handle under a test store's Qt connection,
 * returns the same value, type, nullness and text form as a QSqlQuery run on that connection
 * through Qt's driver. It also checks that parameters reach SQLite in the form the driver gives
 * them. A statement that cannot be prepared, or a value that binds() rejects, leaves the reader
 * not ready with an error that says why. StoreRows must read through the driver whenever a value
 * cannot be bound, and must report a failing statement's message. Each test builds its own SQLite
 * TestStore.
 */
#include "data/sqlite_read.h"
#include "data/store_rows.h"
#include "test_store.h"

#include <QSqlQuery>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

// Rows read through SQLite's own calls must be what Qt's driver reads: the lists read one way
// on SQLite and the other on PostgreSQL, and print or export what they read.
class SqliteReadTest : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheDriverReads_data();
    void readsWhatTheDriverReads();
    void bindsValuesAsTheDriverDoes_data();
    void bindsValuesAsTheDriverDoes();
    void saysWhyItFails();
    void storeRowsTakeTheDriverForWhatSqliteCannotBind();
};

void SqliteReadTest::readsWhatTheDriverReads_data()
{
    QTest::addColumn<QString>("expression");
    QTest::newRow("null") << u"NULL"_s;
    QTest::newRow("empty text") << u"''"_s;
    QTest::newRow("text") << u"'膨胀螺丝 M8×80'"_s;
    QTest::newRow("character beyond the basic plane") << u"'𠀋工地'"_s;
    QTest::newRow("text of digits") << u"'0012.50'"_s;
    QTest::newRow("whole number") << u"9007199254740993"_s;
    QTest::newRow("negative number") << u"-42"_s;
    QTest::newRow("number") << u"0.1 + 0.2"_s;
    QTest::newRow("bytes") << u"X'00FF10'"_s;
}

void SqliteReadTest::readsWhatTheDriverReads()
{
    QFETCH(QString, expression);
    testing::TestStore store(Backend::Sqlite);
    const auto database = store.connect();
    // Each expression is selected as a single one-row column, so both readers see one value;
    // 9007199254740993 lies above 2^53, so it checks that the whole number is not routed through a
    // double.
    const QString sql = u"SELECT "_s + expression;
    QSqlQuery byDriver(database->connection());
    QVERIFY(byDriver.exec(sql) && byDriver.next());
    // The reader is given no bound values; a prepare failure would show as next() false with the
    // message in error().
    SqliteRead read(sqliteHandle(database->connection()), sql, {});
    QVERIFY2(read.next(), qPrintable(read.error()));
    const QVariant expected = byDriver.value(0);
    const QVariant value = read.value(0);
    // Type, nullness, equality and text form are compared one by one, because equal values of
    // different types would still print or export differently.
    QCOMPARE(value.typeId(), expected.typeId());
    QCOMPARE(value.isNull(), expected.isNull());
    QCOMPARE(value, expected);
    QCOMPARE(value.toString(), expected.toString());
    // There is only one row: the second next() must end the read and leave no error behind.
    QVERIFY(!read.next());
    QVERIFY(read.error().isEmpty());
}

void SqliteReadTest::bindsValuesAsTheDriverDoes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text") << QVariant(u"李's 工地"_s);
    QTest::newRow("null text") << QVariant(QString());
    QTest::newRow("whole number") << QVariant(qint64(1) << 40);
    QTest::newRow("number") << QVariant(2.5);
    QTest::newRow("truth") << QVariant(true);
    QTest::newRow("lone surrogate") << QVariant(u"a"_s + QChar(0xd800) + u"b"_s);
}

void SqliteReadTest::bindsValuesAsTheDriverDoes()
{
    QFETCH(QVariant, value);
    testing::TestStore store(Backend::Sqlite);
    const auto database = store.connect();
    // typeof and quote return the storage class and literal form that SQLite received, so equal
    // strings show each value was bound as the driver binds it, the null text and lone surrogate
    // included.
    const QString sql = u"SELECT typeof(?), quote(?)"_s;
    QSqlQuery byDriver(database->connection());
    QVERIFY(run(byDriver, sql, {value, value}) && byDriver.next());
    // binds() must accept the value before the reader is built; a rejected value makes the reader
    // refuse, as the date case below shows.
    QVERIFY(SqliteRead::binds({value}));
    SqliteRead read(sqliteHandle(database->connection()), sql, {value, value});
    QVERIFY2(read.next(), qPrintable(read.error()));
    QCOMPARE(read.value(0).toString(), byDriver.value(0).toString());
    QCOMPARE(read.value(1).toString(), byDriver.value(1).toString());
}

void SqliteReadTest::saysWhyItFails()
{
    testing::TestStore store(Backend::Sqlite);
    const auto database = store.connect();
    sqlite3 *sqlite = sqliteHandle(database->connection());
    // A table that does not exist fails at preparation, before any next(), and the error names
    // that table.
    SqliteRead unknownTable(sqlite, u"SELECT * FROM \"无此表\""_s, {});
    QVERIFY(!unknownTable.isReady());
    QVERIFY(!unknownTable.next());
    QVERIFY2(unknownTable.error().contains(u"无此表"_s), qPrintable(unknownTable.error()));

    // A date-time is a value binds() rejects, so a reader given one is not ready and still gives a
    // reason.
    const QVariantList date{QDateTime(QDate(2024, 5, 6), QTime(0, 0))};
    QVERIFY(!SqliteRead::binds(date));
    SqliteRead unbindable(sqlite, u"SELECT ?"_s, date);
    QVERIFY(!unbindable.isReady());
    QVERIFY(!unbindable.error().isEmpty());
}

// A date is bound by the driver in a form of its own; the rows of a statement with one are read
// through the driver, so they are what they were.
void SqliteReadTest::storeRowsTakeTheDriverForWhatSqliteCannotBind()
{
    testing::TestStore store(Backend::Sqlite);
    const auto database = store.connect();
    const QVariantList values{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), u"工地"_s};
    const QString sql = u"SELECT ?, ?"_s;
    QSqlQuery byDriver(database->connection());
    QVERIFY(run(byDriver, sql, values) && byDriver.next());
    // StoreRows chooses its path itself; the date among the values sends it through the driver, so
    // each cell equals the driver's.
    StoreRows rows(*database, sql, values);
    QVERIFY2(rows.next(), qPrintable(rows.error()));
    QCOMPARE(rows.value(0), byDriver.value(0));
    QCOMPARE(rows.value(1), byDriver.value(1));
    QVERIFY(!rows.next());
    QVERIFY(rows.error().isEmpty());

    // A failing statement shows only as next() returning false, with the store's message in
    // error().
    StoreRows failing(*database, u"SELECT * FROM \"无此表\""_s, values);
    QVERIFY(!failing.next());
    QVERIFY2(failing.error().contains(u"无此表"_s), qPrintable(failing.error()));
}

QTEST_GUILESS_MAIN(SqliteReadTest)
#include "tst_sqlite_read.moc"
