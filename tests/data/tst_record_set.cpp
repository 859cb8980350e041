/*
 * Tests RecordSet, the cursor over stored rows, against a throwaway store that TestStore builds
 * for each test, on SQLite and also on PostgreSQL when it can be reached. Each test connects,
 * creates either the ledger schema or a table with one column of each field type, and fills it
 * through addSite, addLines or the record set itself. It then drives the record set through
 * opening, adding, writing, saving, moving, finding and filtering, and checks what comes back,
 * often cross-checked with a direct SQL count. Data functions give one backend row per test; three
 * tests take no rows.
 */
#include "data/record_set.h"
#include "data/text_forms.h"
#include "test_store.h"

#include <QSqlQuery>
#include <QTest>

using namespace cxycg;
using cxycg::testing::TestStore;

namespace {

// A table with one column of each field type the record access converts.
TableDefinition everyTypeTable()
{
    // Built anew on each call, so fieldConversions takes the table name and a column's declared
    // type from separate copies; column names must stay unique because columns are looked up by
    // name through columnIndex.
    return {QStringLiteral("各类字段"),
            {{QStringLiteral("ID"), FieldType::Long, true},
             {QStringLiteral("短整数"), FieldType::SmallInt},
             {QStringLiteral("长整数"), FieldType::Long},
             {QStringLiteral("单精度"), FieldType::Single},
             {QStringLiteral("双精度"), FieldType::Double},
             {QStringLiteral("日期"), FieldType::Date},
             {QStringLiteral("是否"), FieldType::YesNo},
             {QStringLiteral("文本"), FieldType::Text},
             {QStringLiteral("备注"), FieldType::Memo}}};
}

// Used as the table to open when the connection itself is expected to fail.
QString sites()
{
    return tableName(LedgerTable::Sites);
}

// Opens Sites afresh, so any pending change on the record set is dropped before the new row is
// added; && stops at the first failing step and returns false. A default null number goes in as
// NULL, and the record set stays open on the new row, so currentId can be read afterwards.
bool addSite(RecordSet &records, const QString &name, const QString &number = QString())
{
    return records.openTable(LedgerTable::Sites) && records.addNew() &&
           records.writeField(QStringLiteral("仓库名称B"), name) &&
           records.writeField(QStringLiteral("RD单号"), number) && records.save();
}

// Pending lines of the given sites on consecutive days of May 2024, one per site in turn.
void addLines(Database &database, const QStringList &siteNames, int count)
{
    // Groups every insert into one commit, which is checked at the end.
    Transaction transaction(database);
    // Row i goes to site i % size on day 1 + i % 31, with goods name 商品i and amount i; with two
    // sites and 62 rows, row 33 goes to the second site on day 3, and each site gets every day of
    // May once.
    for (int i = 0; i < count; ++i) {
        QVERIFY2(database.execute(QStringLiteral("INSERT INTO \"采购出入库\" (\"仓库名称\", "
                                                 "\"入库日期\", \"商品名称\", \"采购金额\") VALUES "
                                                 "(?, ?, ?, ?)"),
                                  {siteNames.at(i % siteNames.size()),
                                   storedDateText(QDateTime(QDate(2024, 5, 1 + i % 31), QTime())),
                                   QStringLiteral("商品%1").arg(i), QString::number(i)}),
                 qPrintable(database.lastError()));
    }
    QVERIFY(transaction.commit());
}

} // namespace

// Each slot that has a _data function runs once per backend row, with a fresh store.
class RecordSetTest : public QObject {
    Q_OBJECT

private slots:
    void fieldConversions_data();
    void fieldConversions();
    void emptyTextIsStoredAsNull_data() { testing::addBackendRows(); }
    void emptyTextIsStoredAsNull();
    void overlongTextIsRefusedAtSave_data() { testing::addBackendRows(); }
    void overlongTextIsRefusedAtSave();
    void outOfRangeNumberIsRefusedAtSave_data() { testing::addBackendRows(); }
    void outOfRangeNumberIsRefusedAtSave();
    void walksEveryRowInTableOrder_data();
    void walksEveryRowInTableOrder();
    void emptyTableIsBeforeFirstAndAfterLast_data() { testing::addBackendRows(); }
    void emptyTableIsBeforeFirstAndAfterLast();
    void findTakesValuesLiterally_data() { testing::addBackendRows(); }
    void findTakesValuesLiterally();
    void filtersBySiteTextAndDateRange_data() { testing::addBackendRows(); }
    void loneSurrogateIsStoredAsTheReplacementCharacter_data() { testing::addBackendRows(); }
    void loneSurrogateIsStoredAsTheReplacementCharacter();
    void filtersBySiteTextAndDateRange();
    void changesAndDeletesRows_data() { testing::addBackendRows(); }
    void changesAndDeletesRows();
    void pendingChangesAreDroppedOnClose_data() { testing::addBackendRows(); }
    void pendingChangesAreDroppedOnClose();
    void sqlTextListsTypedColumns_data() { testing::addBackendRows(); }
    void sqlTextListsTypedColumns();
    void dateWriteKeepsTheChosenPart_data();
    void dateWriteKeepsTheChosenPart();
    void distinctFilterPassesFirstOccurrences();
    void connectAndOpenReportsWhatFailed();
};

// Rows are the case table crossed with the reachable backends; a null written or read pointer
// stands for the 300-character text. For example "-12.7" into a long reads back "-12" because
// conversion truncates toward zero, and only "真" reads back as yes: "true" and "是" both read "假".
void RecordSetTest::fieldConversions_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    struct Case {
        const char *name;
        const char16_t *field;
        const char16_t *written;
        const char16_t *read;
    };
    const Case cases[] = {
        {"long truncates", u"长整数", u"12.7", u"12"},
        {"long truncates toward zero", u"长整数", u"-12.7", u"-12"},
        {"long without number", u"长整数", u"abc", u"0"},
        {"long full-width", u"长整数", u"１２３", u"123"},
        {"small int", u"短整数", u"-3.9", u"-3"},
        {"single keeps six digits", u"单精度", u"3.14159265", u"3.14159"},
        {"double keeps thirteen digits", u"双精度", u"1234.56789012345", u"1234.567890123"},
        {"double of text with unit", u"双精度", u"12.5元", u"12.5"},
        {"yes", u"是否", u"真", u"真"},
        {"true is not yes", u"是否", u"true", u"假"},
        {"是 is not yes", u"是否", u"是", u"假"},
        {"date at midnight", u"日期", u"2024年5月6日", u"2024年5月6日"},
        {"date with time", u"日期", u"2024-05-06 14:05", u"2024年5月6日14时5分"},
        {"invalid date is the empty date", u"日期", u"2024年13月1日", u"100年1月1日"},
        {"text", u"文本", u"O'Hara \"工地\"", u"O'Hara \"工地\""},
        {"memo over 255", u"备注", nullptr, nullptr},
    };
    // Longer than the 255 characters a plain text column accepts, so the memo case shows memo
    // columns take more.
    const QString longText(300, QChar(u'长'));
    for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        const bool postgres = backend == QLatin1String("postgresql");
        // PostgreSQL rows are left out, not failed, when no server answers.
        if (postgres && !testing::postgresAvailable())
            continue;
        for (const Case &c : cases) {
            const QString written = c.written ? QString::fromUtf16(c.written) : longText;
            const QString read = c.read ? QString::fromUtf16(c.read) : longText;
            QTest::addRow("%s: %s", qPrintable(backend), c.name)
                << (postgres ? Backend::PostgreSql : Backend::Sqlite) << QString::fromUtf16(c.field)
                << written << read;
        }
    }
}

// Writes one field of a new row, saves, and reads it back after close and reopen, so the
// comparison sees the stored conversion rather than the pending value; fieldType must also report
// the declared FieldType as an int.
void RecordSetTest::fieldConversions()
{
    QFETCH(Backend, backend);
    QFETCH(QString, field);
    QFETCH(QString, written);
    QFETCH(QString, read);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY2(database->createTable(everyTypeTable()), qPrintable(database->lastError()));

    RecordSet records(database.get());
    QVERIFY2(records.openTable(everyTypeTable().name), qPrintable(records.lastError()));
    QVERIFY(records.addNew());
    QVERIFY(records.writeField(field, written));
    QVERIFY2(records.save(), qPrintable(records.lastError()));
    records.close();

    // Read back through a fresh record set, so the value comes from the store.
    QVERIFY(records.openTable(everyTypeTable().name));
    QCOMPARE(records.readField(field), read);
    QCOMPARE(
        records.fieldType(field),
        static_cast<int>(everyTypeTable().columns.at(everyTypeTable().columnIndex(field)).type));
}

// addSite writes a null QString for RD单号; the direct count proves a NULL was stored, and the
// record set reads that NULL back as an empty string.
void RecordSetTest::emptyTextIsStoredAsNull()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    RecordSet records(database.get());
    QVERIFY(addSite(records, QStringLiteral("一号工地"), QString()));

    QCOMPARE(database
                 ->scalar(QStringLiteral("SELECT COUNT(*) FROM \"仓库添加名称\" WHERE "
                                         "\"RD单号\" IS NULL"))
                 .toInt(),
             1);
    QVERIFY(records.openTable(LedgerTable::Sites));
    QCOMPARE(records.readField(QStringLiteral("RD单号")), QString());
}

// The limit is enforced at save, not at write: 256 characters pass writeField, but save fails and
// names the column. One character fewer, 255, is stored and read back whole.
void RecordSetTest::overlongTextIsRefusedAtSave()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    RecordSet records(database.get());

    QVERIFY(records.openTable(LedgerTable::Sites));
    QVERIFY(records.addNew());
    QVERIFY(records.writeField(QStringLiteral("仓库名称B"), QString(256, QChar(u'工'))));
    QVERIFY(!records.save());
    QVERIFY(records.lastError().contains(QStringLiteral("仓库名称B")));
    // Closing after the failed save drops the pending new row; the count of 0 confirms nothing was
    // written.
    records.close();
    QCOMPARE(database->scalar(QStringLiteral("SELECT COUNT(*) FROM \"仓库添加名称\"")).toInt(), 0);

    QVERIFY(addSite(records, QString(255, QChar(u'工'))));
    QVERIFY(records.openTable(LedgerTable::Sites));
    QCOMPARE(records.readField(QStringLiteral("仓库名称B")).size(), 255);
}

// 3000000000 exceeds 2147483647, the largest 32-bit signed value, so the write is taken but the
// save is refused and names the column.
void RecordSetTest::outOfRangeNumberIsRefusedAtSave()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    RecordSet records(database.get());
    QVERIFY(records.openTable(LedgerTable::Operators));
    QVERIFY(records.addNew());
    QVERIFY(records.writeField(QStringLiteral("登录次数"), QStringLiteral("3000000000")));
    QVERIFY(!records.save());
    QVERIFY(records.lastError().contains(QStringLiteral("登录次数")));
}

void RecordSetTest::walksEveryRowInTableOrder_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<int>("count");
    // More rows than one page, so the walk crosses page boundaries; ending in a short page, and
    // ending exactly where a full page does.
    for (const auto &[name, backend] : testing::backends()) {
        QTest::addRow("%s, short last page", name.constData()) << backend << 600;
        QTest::addRow("%s, full last page", name.constData()) << backend << 16 + 256;
    }
}

// Rows come back in insertion order, checked by the index in each goods name. With count 600,
// moveLast lands on position 599, movePrevious on 598, move(-200) on 398 (count - 202), and
// move(2) on 400 (count - 200).
void RecordSetTest::walksEveryRowInTableOrder()
{
    QFETCH(Backend, backend);
    QFETCH(int, count);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    addLines(*database, {QStringLiteral("甲")}, count);

    RecordSet records(database.get());
    QVERIFY(records.openTable(LedgerTable::PendingLines));
    // The count is known right after opening, before any row has been walked.
    QCOMPARE(records.recordCount(), count);
    int seen = 0;
    // openTable leaves the cursor on the first row, so the walk starts there.
    while (!records.isAfterLast()) {
        QCOMPARE(records.readField(QStringLiteral("商品名称")), QStringLiteral("商品%1").arg(seen));
        ++seen;
        records.moveNext();
    }
    QCOMPARE(seen, count);
    // Past the last row there is no current row, and reading gives an empty string rather than the
    // last value.
    QCOMPARE(records.readField(QStringLiteral("商品名称")), QString()); // after the last row
    QVERIFY(!records.moveNext());

    QVERIFY(records.moveLast());
    QCOMPARE(records.readField(QStringLiteral("商品名称")),
             QStringLiteral("商品%1").arg(count - 1));
    QCOMPARE(records.position(), count - 1);
    QVERIFY(records.movePrevious());
    QCOMPARE(records.readField(QStringLiteral("商品名称")),
             QStringLiteral("商品%1").arg(count - 2));
    QVERIFY(records.move(-200));
    QCOMPARE(records.readField(QStringLiteral("商品名称")),
             QStringLiteral("商品%1").arg(count - 202));
    QVERIFY(records.move(2));
    QCOMPARE(records.position(), count - 200);
    // A move past the end returns false but still leaves the cursor after the last row, not where
    // it was.
    QVERIFY(!records.move(count));
    QVERIFY(records.isAfterLast());
    QVERIFY(records.moveFirst());
    // Stepping back from the first row fails and leaves the cursor before the first row.
    QVERIFY(!records.movePrevious());
    QVERIFY(records.isBeforeFirst());
}

// An empty table is at once before the first and after the last row; reading gives empty and
// writing is refused because there is no current row.
void RecordSetTest::emptyTableIsBeforeFirstAndAfterLast()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    RecordSet records(database.get());
    QVERIFY(records.openTable(LedgerTable::IssueNumbers));
    QVERIFY(records.isAfterLast());
    QVERIFY(records.isBeforeFirst());
    QCOMPARE(records.recordCount(), 0);
    QCOMPARE(records.readField(QStringLiteral("CD编号")), QString());
    QVERIFY(!records.writeField(QStringLiteral("CD编号"), QStringLiteral("CD000001")));
}

void RecordSetTest::findTakesValuesLiterally()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    RecordSet records(database.get());
    // The duplicated O'Hara makes rows 1 and 4 both match; the quoted OR text is stored and
    // matched as plain characters.
    const QStringList names = {QStringLiteral("O'Hara"), QStringLiteral("李's 工地"),
                               QStringLiteral("O'Hara' OR '1'='1"), QStringLiteral("O'Hara")};
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(addSite(records, names.at(i), QStringLiteral("RD00000%1").arg(i + 1)));

    QVERIFY(records.openTable(LedgerTable::Sites));
    QVERIFY(records.find(QStringLiteral("仓库名称B"), QStringLiteral("O'Hara")));
    QCOMPARE(records.readField(QStringLiteral("RD单号")), QStringLiteral("RD000001"));
    // The current row counts: finding again stays put; find next goes on.
    QVERIFY(records.find(QStringLiteral("仓库名称B"), QStringLiteral("O'Hara")));
    QCOMPARE(records.readField(QStringLiteral("RD单号")), QStringLiteral("RD000001"));
    QVERIFY(records.findNext());
    QCOMPARE(records.readField(QStringLiteral("RD单号")), QStringLiteral("RD000004"));
    // After the last match findNext fails and leaves the cursor after the last row.
    QVERIFY(!records.findNext());
    QVERIFY(records.isAfterLast());

    // find searches from the current row on, so the cursor is set back to the first row before
    // each new search.
    QVERIFY(records.moveFirst());
    QVERIFY(records.find(QStringLiteral("仓库名称B"), QStringLiteral("李's 工地")));
    QCOMPARE(records.readField(QStringLiteral("RD单号")), QStringLiteral("RD000002"));
    QVERIFY(records.moveFirst());
    // Matching is case-sensitive: lower-case o'hara finds nothing.
    QVERIFY(!records.find(QStringLiteral("仓库名称B"), QStringLiteral("o'hara")));
    QVERIFY(records.moveFirst());
    // A text value matches the numeric ID column, so the third row is found.
    QVERIFY(records.find(QStringLiteral("ID"), QStringLiteral("3")));
    QCOMPARE(records.readField(QStringLiteral("仓库名称B")), names.at(2));
}

// Half a surrogate pair is no character; both stores keep U+FFFD in its place and find the
// text by the same half.
void RecordSetTest::loneSurrogateIsStoredAsTheReplacementCharacter()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    const QString broken =
        QStringLiteral("甲") + QChar(0xD800) + QStringLiteral("乙") + QChar(0xDC00);
    // A complete surrogate pair is a real character and must come back unchanged, unlike the lone
    // halves in broken.
    const QString pair = QStringLiteral("丙") + QChar(0xD83D) + QChar(0xDE00);
    RecordSet records(database.get());
    QVERIFY(addSite(records, broken, QStringLiteral("RD000001")));
    QVERIFY(addSite(records, pair, QStringLiteral("RD000002")));

    const QString site =
        QStringLiteral("SELECT \"仓库名称B\" FROM \"仓库添加名称\" WHERE \"ID\" = ?");
    QCOMPARE(database->scalar(site, {1}).toString(), QStringLiteral("甲\uFFFD乙\uFFFD"));
    QCOMPARE(database->scalar(site, {2}).toString(), pair);
    const QString number =
        QStringLiteral("SELECT \"RD单号\" FROM \"仓库添加名称\" WHERE \"仓库名称B\" = ?");
    // The lookup binds the broken text itself and still finds row 1, so the bound value gets the
    // same replacement as the stored one.
    QCOMPARE(database->scalar(number, {broken}).toString(), QStringLiteral("RD000001"));
}

void RecordSetTest::filtersBySiteTextAndDateRange()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    // The two names hold a quote, % and _; with 62 rows each site gets 31, one per day of May.
    addLines(*database, {QStringLiteral("O'Hara"), QStringLiteral("50%_工地")}, 62);

    RecordSet records(database.get());
    QVERIFY(records.openTable(LedgerTable::PendingLines));
    QVERIFY(records.setFilter(
        {Criterion::equals(QStringLiteral("仓库名称"), QStringLiteral("O'Hara"))}));
    QCOMPARE(records.recordCount(), 31);
    // Row 0 went to O'Hara, so it is the first row under this filter.
    QCOMPARE(records.readField(QStringLiteral("商品名称")), QStringLiteral("商品0"));

    // A contains-filter takes % and _ as the characters they are, not as wildcards.
    QVERIFY(
        records.setFilter({Criterion::contains(QStringLiteral("仓库名称"), QStringLiteral("%_"))}));
    QCOMPARE(records.recordCount(), 31);
    QVERIFY(
        records.setFilter({Criterion::contains(QStringLiteral("仓库名称"), QStringLiteral("0%"))}));
    QCOMPARE(records.recordCount(), 31);
    QVERIFY(
        records.setFilter({Criterion::contains(QStringLiteral("仓库名称"), QStringLiteral("%"))}));
    // Only 50%_工地 contains a literal %, so the first row under this filter comes from it; a
    // wildcard % would have matched O'Hara's rows too.
    QCOMPARE(records.readField(QStringLiteral("仓库名称")), QStringLiteral("50%_工地"));
    QVERIFY(
        records.setFilter({Criterion::contains(QStringLiteral("仓库名称"), QStringLiteral("'%"))}));
    // No site contains a quote followed by %, so the filter is empty and the cursor sits after the
    // last row.
    QCOMPARE(records.recordCount(), 0);
    QVERIFY(records.isAfterLast());
    // Nothing to look for filters nothing, whether the text is null or empty, and keeps the
    // rows whose column is empty.
    QVERIFY(database->execute(
        QStringLiteral("INSERT INTO \"采购出入库\" (\"商品名称\") VALUES ('无仓库')")));
    for (const QString &nothing : {QString(), QStringLiteral("")}) {
        QVERIFY(records.setFilter({Criterion::contains(QStringLiteral("仓库名称"), nothing)}));
        QCOMPARE(records.recordCount(), 63);
    }
    QVERIFY(
        database->execute(QStringLiteral("DELETE FROM \"采购出入库\" WHERE \"仓库名称\" IS NULL")));

    // Dates compare as dates, inclusive at both ends; texts are read as dates.
    QVERIFY(records.setFilter(
        {Criterion::equals(QStringLiteral("仓库名称"), QStringLiteral("50%_工地")),
         Criterion::atLeast(QStringLiteral("入库日期"), QStringLiteral("2024年5月10日")),
         Criterion::atMost(QStringLiteral("入库日期"), QDateTime(QDate(2024, 5, 20), QTime()))}));
    QCOMPARE(records.recordCount(), 11); // the site has one line on each day of May
    int rows = 0;
    for (records.moveFirst(); !records.isAfterLast(); records.moveNext()) {
        const QDate day = dateFromText(records.readField(QStringLiteral("入库日期"))).date();
        QVERIFY(day >= QDate(2024, 5, 10) && day <= QDate(2024, 5, 20));
        ++rows;
    }
    QCOMPARE(rows, 11);

    // A find works within the filter.
    QVERIFY(records.moveFirst());
    // 商品0 belongs to O'Hara and lies outside the filter, so find does not reach it.
    QVERIFY(!records.find(QStringLiteral("商品名称"), QStringLiteral("商品0")));
    QVERIFY(records.clearFilter());
    QCOMPARE(records.recordCount(), 62);
}

// A saved change stays on the current row; after deleteCurrent there is no current row until
// moveNext reaches the next one.
void RecordSetTest::changesAndDeletesRows()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    RecordSet records(database.get());
    for (const char16_t *name : {u"甲", u"乙", u"丙"})
        QVERIFY(addSite(records, QString::fromUtf16(name)));

    // Change a found row.
    QVERIFY(records.openTable(LedgerTable::Sites));
    QVERIFY(records.find(QStringLiteral("仓库名称B"), QStringLiteral("乙")));
    QVERIFY(records.writeField(QStringLiteral("RD单号"), QStringLiteral("RD000002")));
    QVERIFY(records.save());
    QCOMPARE(records.readField(QStringLiteral("RD单号")), QStringLiteral("RD000002"));

    // Delete it; the record set goes on with the next row.
    QVERIFY(records.deleteCurrent());
    QCOMPARE(records.readField(QStringLiteral("仓库名称B")), QString());
    QVERIFY(records.moveNext());
    QCOMPARE(records.readField(QStringLiteral("仓库名称B")), QStringLiteral("丙"));
    QCOMPARE(records.recordCount(), 2);

    // Delete every row of the remembered table.
    QVERIFY(records.deleteAll());
    QCOMPARE(records.recordCount(), 0);
    QVERIFY(records.isAfterLast());
    QCOMPARE(database->scalar(QStringLiteral("SELECT COUNT(*) FROM \"仓库添加名称\"")).toInt(), 0);

    // A new row gets a new ID: IDs of deleted rows are not given again.
    QVERIFY(addSite(records, QStringLiteral("丁")));
    // Three rows were added and all deleted, so the new row gets ID 4 rather than 1.
    QCOMPARE(records.currentId(), 4);
}

// Neither an unsaved write to the current row nor an unsaved new row survives close, though the
// record set shows the pending value before closing.
void RecordSetTest::pendingChangesAreDroppedOnClose()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    RecordSet records(database.get());
    QVERIFY(addSite(records, QStringLiteral("甲")));

    QVERIFY(records.openTable(LedgerTable::Sites));
    QVERIFY(records.writeField(QStringLiteral("仓库名称B"), QStringLiteral("乙")));
    QCOMPARE(records.readField(QStringLiteral("仓库名称B")), QStringLiteral("乙"));
    records.close();
    QVERIFY(records.openTable(LedgerTable::Sites));
    QVERIFY(records.addNew());
    QVERIFY(records.writeField(QStringLiteral("仓库名称B"), QStringLiteral("丙")));
    records.close();

    QVERIFY(records.openTable(LedgerTable::Sites));
    QCOMPARE(records.recordCount(), 1);
    QCOMPARE(records.readField(QStringLiteral("仓库名称B")), QStringLiteral("甲"));
}

// A source of SQL text still gives field names (zero-based, empty past the end), field types and
// filters, but refuses addNew.
void RecordSetTest::sqlTextListsTypedColumns()
{
    QFETCH(Backend, backend);
    TestStore store(backend);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    addLines(*database, {QStringLiteral("甲"), QStringLiteral("乙")}, 4);

    RecordSet records(database.get());
    QVERIFY2(records.open(QStringLiteral("select * from 采购出入库"), SourceKind::Sql),
             qPrintable(records.lastError()));
    QCOMPARE(records.recordCount(), 4);
    QCOMPARE(records.fieldCount(), 22);
    QCOMPARE(records.fieldName(2), QStringLiteral("入库日期"));
    QCOMPARE(records.fieldName(22), QString());
    QCOMPARE(records.fieldType(QStringLiteral("入库日期")), static_cast<int>(FieldType::Date));
    // Midnight dates read back without a time part.
    QCOMPARE(records.readField(QStringLiteral("入库日期")), QStringLiteral("2024年5月1日"));
    QVERIFY(!records.addNew());

    QVERIFY(
        records.setFilter({Criterion::equals(QStringLiteral("仓库名称"), QStringLiteral("乙"))}));
    // Rows 1 and 3 went to 乙, so 2 rows remain; 商品3 is the second of them, position 1.
    QCOMPARE(records.recordCount(), 2);
    QVERIFY(records.find(QStringLiteral("商品名称"), QStringLiteral("商品3")));
    QCOMPARE(records.position(), 1);

    // openQuery binds the site as a value; 甲 holds rows 0 and 2, whose amounts 0 and 2 sum to 2.
    QVERIFY(records.openQuery(QStringLiteral("SELECT SUM(num(\"采购金额\")) AS 合计 FROM "
                                             "\"采购出入库\" WHERE \"仓库名称\" = ?"),
                              {QStringLiteral("甲")}));
    QCOMPARE(records.readField(0), QStringLiteral("2"));
}

// The part goes through the rows as an int and is cast back to DatePart; a time-only write reads
// back with the date 1899年12月30日 before the time.
void RecordSetTest::dateWriteKeepsTheChosenPart_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("read");
    QTest::newRow("full") << int(DatePart::Full) << QStringLiteral("2024年5月6日14时5分9秒");
    QTest::newRow("date only") << int(DatePart::DateOnly) << QStringLiteral("2024年5月6日");
    QTest::newRow("time only") << int(DatePart::TimeOnly)
                               << QStringLiteral("1899年12月30日14时5分9秒");
}

// Runs on SQLite only and reads the value back on the same cursor right after save.
void RecordSetTest::dateWriteKeepsTheChosenPart()
{
    QFETCH(int, part);
    QFETCH(QString, read);
    TestStore store(Backend::Sqlite);
    auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    RecordSet records(database.get());
    QVERIFY(records.openTable(LedgerTable::Operators));
    QVERIFY(records.addNew());
    QVERIFY(records.writeDate(QStringLiteral("登录日期"),
                              QDateTime(QDate(2024, 5, 6), QTime(14, 5, 9)),
                              static_cast<DatePart>(part)));
    QVERIFY(records.save());
    QCOMPARE(records.readField(QStringLiteral("登录日期")), read);
}

// reset forgets what was seen before, so "旧" has no effect. A value passes unchanged the first
// time and comes out as a null string on repeats; comparison is case-sensitive, so "a" passes
// after "A", and the empty value comes out empty either way.
void RecordSetTest::distinctFilterPassesFirstOccurrences()
{
    DistinctFilter filter;
    filter.pass(QStringLiteral("旧"));
    filter.reset();
    QStringList passed;
    for (const char *value : {"A", "B", "A", "", "B", "a"})
        passed << filter.pass(QString::fromLatin1(value));
    QCOMPARE(passed, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QString(), QString(),
                                  QString(), QStringLiteral("a")}));
}

void RecordSetTest::connectAndOpenReportsWhatFailed()
{
    TestStore store(Backend::Sqlite);
    {
        store.connect()->createLedgerSchema();
    }
    Database second;
    RecordSet records;
    QString message;
    // The remittances table is empty, so a successful open leaves the cursor after the last row.
    QVERIFY(connectAndOpen(second, records, store.config(), tableName(LedgerTable::Remittances),
                           SourceKind::Table, &message));
    QVERIFY(records.isAfterLast());
    closeAndDisconnect(second, records);
    QVERIFY(!second.isOpen());

    QVERIFY(!connectAndOpen(second, records, store.config(), QStringLiteral("select * from 无此表"),
                            SourceKind::Sql, &message));
    // The prefix is 5 characters, so size > 5 demands some detail after it; the connection check
    // below likewise needs more than its 8-character prefix.
    QVERIFY2(message.startsWith(QStringLiteral("查询失败!")) && message.size() > 5,
             qPrintable(message));
    closeAndDisconnect(second, records);

    const DatabaseConfig missing =
        DatabaseConfig::sqlite(store.directory() + QStringLiteral("/无.mdb"));
    QVERIFY(!connectAndOpen(second, records, missing, sites(), SourceKind::Table, &message));
    QVERIFY2(message.startsWith(QStringLiteral("数据库连接失败!")) && message.size() > 8,
             qPrintable(message));
}

// GUI-less test main; the moc include is needed because the QObject test class is declared in this
// source file.
QTEST_GUILESS_MAIN(RecordSetTest)
#include "tst_record_set.moc"
