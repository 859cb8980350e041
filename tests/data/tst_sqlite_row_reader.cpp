/*
 * Checks SqliteRowReader, built on a Database, against Qt's SQLite driver reading the same row. A
 * one-column table is made per data row with a declared type and a stored literal, and the reader
 * must match the driver's QVariant in meta type, nullness and value. For well-formed UTF-8 text,
 * the raw bytes must also decode to the driver's string. Further tests cover binding parameters
 * and reading several rows through the typed accessors, and binding each kind of value as the
 * driver does. They also cover failing statements and unbindable values, and StoreRows falling
 * back to the driver when a date is among its values.
 */
#include "data/database.h"
#include "data/sqlite_row_reader.h"
#include "data/store_rows.h"
#include "test_store.h"

#include <QSqlQuery>
#include <QTest>

using namespace cxycg;
using cxycg::testing::TestStore;

// Rows read through SQLite's own calls must read as Qt's driver reads them, for every kind of
// value a column may hold, whatever its declared type says.
class SqliteRowReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readsEachValueAsQtsDriver_data();
    void readsEachValueAsQtsDriver();
    void bindsValuesAndReadsToTheEnd();
    void bindsEachValueAsQtsDriver_data();
    void bindsEachValueAsQtsDriver();
    void saysWhyAStatementFails();
    void storeRowsTakeTheDriverForWhatSqliteCannotBind();
};

void SqliteRowReaderTest::readsEachValueAsQtsDriver_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("declared");
    // wellFormed is true only where the stored value is valid UTF-8 text; only then are its raw
    // bytes compared.
    QTest::addColumn<bool>("wellFormed");
    QTest::newRow("null") << "NULL"
                          << "VARCHAR(255)" << false;
    QTest::newRow("empty text") << "''"
                                << "VARCHAR(255)" << true;
    QTest::newRow("text beyond the BMP") << "'锦绣𠀀华庭 🙂'"
                                         << "VARCHAR(255)" << true;
    QTest::newRow("date text") << "'2026-03-04 00:00:00'"
                               << "DATETIME" << true;
    QTest::newRow("number kept as text") << "'12.50'"
                                         << "VARCHAR(255)" << true;
    // The declared type does not decide what is read: an integer or a real in a DATETIME column
    // must still come back as the number stored.
    QTest::newRow("whole number in a date column") << "20260304"
                                                   << "DATETIME" << false;
    // 9007199254740993 is above 2^53; read through a double it would round, so the type and value
    // checks catch any such path.
    QTest::newRow("large whole number") << "9007199254740993"
                                        << "INTEGER" << false;
    QTest::newRow("real") << "0.1"
                          << "DATETIME" << false;
    QTest::newRow("real of many digits") << "1234567.8912345678"
                                         << "REAL" << false;
    QTest::newRow("blob") << "x'00ff41'"
                          << "BLOB" << false;
    // The bytes of text that is not UTF-8 are not checked, but value() must still agree with the
    // driver.
    QTest::newRow("text not UTF-8") << "CAST(x'41c08042ff' AS TEXT)"
                                    << "VARCHAR(255)" << false;
}

void SqliteRowReaderTest::readsEachValueAsQtsDriver()
{
    QFETCH(QString, literal);
    QFETCH(QString, declared);
    QFETCH(bool, wellFormed);
    TestStore store(Backend::Sqlite);
    Database database;
    QVERIFY(database.open(store.config(), true));
    // The declared type is spliced into the table, so each row tries one column declaration
    // against one stored literal.
    QVERIFY(database.execute(QStringLiteral("CREATE TABLE t (v %1)").arg(declared)));
    QVERIFY2(database.execute(QStringLiteral("INSERT INTO t VALUES (%1)").arg(literal)),
             qPrintable(database.lastError()));
    QSqlQuery query(database.connection());
    QVERIFY(query.exec(QStringLiteral("SELECT v FROM t")) && query.next());
    // The driver's reading of the same row is the expected value for every check below.
    const QVariant expected = query.value(0);

    SqliteRowReader reader(database, QStringLiteral("SELECT v FROM t"));
    QVERIFY2(reader.isReady(), qPrintable(reader.error()));
    QCOMPARE(reader.columnCount(), 1);
    QVERIFY(reader.next());
    // isWellFormedText is asked of the current row; for well-formed text, bytes(0) must decode to
    // exactly the driver's string.
    QCOMPARE(reader.isWellFormedText(0), wellFormed);
    if (wellFormed)
        QCOMPARE(QString::fromUtf8(reader.bytes(0)), expected.toString());
    const QVariant read = reader.value(0);

    // Meta type is compared apart from value, so a NULL must also carry the same type the driver
    // gives it.
    QCOMPARE(read.metaType(), expected.metaType());
    QCOMPARE(read.isNull(), expected.isNull());
    QCOMPARE(read, expected);
    QVERIFY(!reader.next());
    QVERIFY(reader.error().isEmpty());
}

void SqliteRowReaderTest::bindsValuesAndReadsToTheEnd()
{
    TestStore store(Backend::Sqlite);
    Database database;
    QVERIFY(database.open(store.config(), true));
    QVERIFY(database.execute(QStringLiteral("CREATE TABLE t (site TEXT, n INTEGER, x REAL)")));
    // Five rows, i from 0 to 4: even i gets one site name and odd i the other, with n = i and x =
    // i / 2.0, so the even site holds n 0, 2, 4 with x 0, 1, 2.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(database.execute(
            QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"),
            {i % 2 ? QStringLiteral("东区") : QStringLiteral("西区"), i, i / 2.0}));
    }

    // The filter keeps the even site's rows with n >= 1 and x < 2.5: n 0 fails n >= 1, while n 2
    // (x 1) and n 4 (x 2) pass, in that order.
    SqliteRowReader reader(
        database,
        QStringLiteral("SELECT n, site FROM t WHERE site = ? AND n >= ? AND x < ? ORDER BY n"),
        {QStringLiteral("西区"), 1, 2.5});
    QVERIFY2(reader.isReady(), qPrintable(reader.error()));
    QList<qint64> numbers;
    while (reader.next()) {
        // type() reports each cell's stored kind: integer for n and text for the site.
        QCOMPARE(reader.type(0), SqliteRowReader::Type::Integer);
        QCOMPARE(reader.type(1), SqliteRowReader::Type::Text);
        QCOMPARE(QString::fromUtf8(reader.bytes(1)), QStringLiteral("西区"));
        numbers << reader.integer(0);
    }
    // The loop stops at the end of the rows, not on an error, so error() is still empty.
    QVERIFY(reader.error().isEmpty());
    QCOMPARE(numbers, QList<qint64>({2, 4}));
}

void SqliteRowReaderTest::bindsEachValueAsQtsDriver_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text") << QVariant(QStringLiteral("李's 工地"));
    QTest::newRow("null text") << QVariant(QString());
    QTest::newRow("whole number") << QVariant(qint64(1) << 40);
    QTest::newRow("number") << QVariant(2.5);
    QTest::newRow("truth") << QVariant(true);
    QTest::newRow("lone surrogate") << QVariant(QStringLiteral("a") + QChar(0xd800) + u'b');
}

void SqliteRowReaderTest::bindsEachValueAsQtsDriver()
{
    QFETCH(QVariant, value);
    TestStore store(Backend::Sqlite);
    Database database;
    QVERIFY(database.open(store.config(), true));
    // The value is bound twice, once for typeof and once for quote, in both the driver and the
    // reader.
    const QString sql = QStringLiteral("SELECT typeof(?), quote(?)");
    QSqlQuery byDriver(database.connection());
    QVERIFY(run(byDriver, sql, {value, value}) && byDriver.next());
    // binds() must accept each of these values, or the reader would refuse them.
    QVERIFY(SqliteRowReader::binds({value}));
    SqliteRowReader reader(database, sql, {value, value});
    QVERIFY2(reader.next(), qPrintable(reader.error()));
    QCOMPARE(reader.value(0).toString(), byDriver.value(0).toString());
    QCOMPARE(reader.value(1).toString(), byDriver.value(1).toString());
}

void SqliteRowReaderTest::saysWhyAStatementFails()
{
    TestStore store(Backend::Sqlite);
    Database database;
    QVERIFY(database.open(store.config(), true));

    // A missing table fails at preparation: the reader is not ready, and its error names the
    // table.
    const SqliteRowReader missing(database, QStringLiteral("SELECT v FROM nowhere"));
    QVERIFY(!missing.isReady());
    QVERIFY2(missing.error().contains(QStringLiteral("nowhere")), qPrintable(missing.error()));

    // One unbindable date among bindable values makes binds() false for the whole list.
    QVERIFY(!SqliteRowReader::binds({QStringLiteral("工地"), QDate(2026, 3, 4)}));
    // A reader given that date is not ready and leaves a non-empty error.
    const SqliteRowReader unbindable(database, QStringLiteral("SELECT ?"), {QDate(2026, 3, 4)});
    QVERIFY(!unbindable.isReady());
    QVERIFY(!unbindable.error().isEmpty());
}

// A date is bound by the driver in a form of its own; the rows of a statement with one are read
// through the driver, so they are what they were.
void SqliteRowReaderTest::storeRowsTakeTheDriverForWhatSqliteCannotBind()
{
    TestStore store(Backend::Sqlite);
    Database database;
    QVERIFY(database.open(store.config(), true));
    const QVariantList values{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), QStringLiteral("工地")};
    const QString sql = QStringLiteral("SELECT ?, ?");
    QSqlQuery byDriver(database.connection());
    QVERIFY(run(byDriver, sql, values) && byDriver.next());
    // The date makes StoreRows read through the driver, so both cells match the driver's reading
    // of the same statement.
    StoreRows rows(database, sql, values);
    QVERIFY2(rows.next(), qPrintable(rows.error()));
    QCOMPARE(rows.value(0), byDriver.value(0));
    QCOMPARE(rows.value(1), byDriver.value(1));
    QVERIFY(!rows.next());
    QVERIFY(rows.error().isEmpty());

    // A failing statement returns false from next(), and the store's message, naming the table, is
    // in error().
    StoreRows failing(database, QStringLiteral("SELECT * FROM \"无此表\""), values);
    QVERIFY(!failing.next());
    QVERIFY2(failing.error().contains(QStringLiteral("无此表")), qPrintable(failing.error()));
}

QTEST_GUILESS_MAIN(SqliteRowReaderTest)
#include "tst_sqlite_row_reader.moc"
