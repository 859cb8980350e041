/*
 * Tests the ledger list model over the pending-lines table, mostly once for each database backend:
 * filtering by query fields, summing amount columns, reading rows in pages, showing given ID lists
 * from two tables, ID order with deleted lines, and per-cell colours. Each test builds a
 * PurchasingFixture, inserts lines as column=value pairs through addLine, and makes a
 * LedgerListModel on the fixture's shared connection with the sales columns. It then calls load
 * with a query or show with ID lists before reading text(row, column). Column indexes follow
 * salesColumns: 0 row number, 1 stock-in date, 2 goods name, 3 purchase amount, 4 the ID.
 */
#include "data/text_forms.h"
#include "lists/ledger_list_model.h"
#include "purchasing_fixture.h"
#include "test_store.h"

#include <QTest>

// Lets LedgerQuery be a QTest data column read back with QFETCH.
Q_DECLARE_METATYPE(cxycg::LedgerQuery)

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

const LedgerTable pending = LedgerTable::PendingLines;

// The sales list's columns, as the sales table shows them.
QList<LedgerListColumn> salesColumns()
{
    using Kind = LedgerListColumn::Kind;
    // The ID column has width 0 yet keeps its header and text; readsRowsAPageAtATime checks both.
    return {{u"序号"_s, 50, Kind::RowNumber},
            {u"入库日期"_s, 145, Kind::Line, LineColumn::StockInDate},
            {u"商品名称"_s, 200, Kind::Line, LineColumn::GoodsName},
            {u"采购金额"_s, 130, Kind::Line, LineColumn::PurchaseAmount},
            {u"CD编号"_s, 0, Kind::Id}};
}

// Every line is marked 未审批 and goes to the pending table; more adds at most one extra pair.
// Returns the ID insertLine gives the new line.
qint64 addLine(PurchasingFixture &fixture, const QString &site, const QString &day,
               const QString &goods, const QString &amount, const QString &more = {})
{
    QStringList pairs = {u"仓库名称="_s + site, u"入库日期="_s + day, u"商品名称="_s + goods,
                         u"采购金额="_s + amount, u"审批签名=未审批"_s};
    if (!more.isEmpty())
        pairs << more;
    return fixture.insertLine(pending, pairs);
}

// Reads through text for every row, so each page of the list gets read.
QStringList column(const LedgerListModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.text(row, column);
    return texts;
}

} // namespace

class LedgerListModelTest : public QObject {
    Q_OBJECT

private slots:
    void filters_data();
    void filters();
    void totalReadsEveryAmountAsANumber_data() { addBackendRows(); }
    void totalReadsEveryAmountAsANumber();
    void readsRowsAPageAtATime_data() { addBackendRows(); }
    void readsRowsAPageAtATime();
    void coloursComeFromTheValues();
    void showsRowsOfTwoTables();
    void showsRowsInTheOrderGiven_data();
    void showsRowsInTheOrderGiven();
};

// The expected goods refer to the five lines filters inserts; 别的 is at another site and never
// shows. The site's lines come in insertion order, not date order: 50%_线, dated 5 May, comes last.
void LedgerListModelTest::filters_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<LedgerQuery>("query");
    QTest::addColumn<QStringList>("goods");
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        LedgerQuery site;
        site.site = u"一号库"_s;
        QTest::addRow("%s: the site's lines in table order", l)
            << backend << site << QStringList{u"螺丝"_s, u"垫片"_s, u"O'Hara 扳手"_s, u"50%_线"_s};
        // From 6 May until 7 May takes both 6 May lines, 垫片 at 14:30 included, while 扳手 at 00:00
        // on 7 May falls outside.
        LedgerQuery day = site;
        day.from = QDate(2024, 5, 6);
        day.until = QDate(2024, 5, 7);
        // A time of day on the day itself does not hide a line.
        QTest::addRow("%s: a day, half-open", l)
            << backend << day << QStringList{u"螺丝"_s, u"垫片"_s};
        LedgerQuery cd = site;
        cd.deliveryNumber = u"CD123"_s;
        QTest::addRow("%s: a delivery number", l) << backend << cd << QStringList{u"垫片"_s};
        LedgerQuery goods = site;
        // % and _ are SQL LIKE wildcards; only the line containing them literally may match.
        goods.goodsNameContains = u"%_"_s;
        QTest::addRow("%s: goods containing wildcard characters", l)
            << backend << goods << QStringList{u"50%_线"_s};
        LedgerQuery quote = site;
        // A quote inside the value must not break the query, and an empty remark filter must not
        // hide 扳手, whose remark is 补.
        quote.goodsNameContains = u"'Hara"_s;
        quote.remarkContains = QString();
        QTest::addRow("%s: a quote, an empty remark filter", l)
            << backend << quote << QStringList{u"O'Hara 扳手"_s};
        LedgerQuery payment = site;
        payment.paymentRemark = u"RMB00001"_s;
        QTest::addRow("%s: a payment-out number", l)
            << backend << payment << QStringList{u"螺丝"_s};
        LedgerQuery asset = site;
        asset.asset = u"固定资产"_s;
        QTest::addRow("%s: an asset class", l) << backend << asset << QStringList{u"50%_线"_s};
    }
}

// Row numbers count from 1, whatever filter is applied.
void LedgerListModelTest::filters()
{
    QFETCH(Backend, backend);
    QFETCH(LedgerQuery, query);
    QFETCH(QStringList, goods);
    PurchasingFixture fixture(backend);
    addLine(fixture, u"一号库"_s, u"2024-05-06 00:00:00"_s, u"螺丝"_s, u"1"_s,
            u"出款编号=RMB00001"_s);
    addLine(fixture, u"一号库"_s, u"2024-05-06 14:30:00"_s, u"垫片"_s, u"2"_s, u"CD单号=CD123"_s);
    addLine(fixture, u"二号库"_s, u"2024-05-06 00:00:00"_s, u"别的"_s, u"4"_s);
    addLine(fixture, u"一号库"_s, u"2024-05-07 00:00:00"_s, u"O'Hara 扳手"_s, u"8"_s, u"备注=补"_s);
    addLine(fixture, u"一号库"_s, u"2024-05-05 00:00:00"_s, u"50%_线"_s, u"16"_s,
            u"变更资产=固定资产"_s);
    LedgerListModel model(fixture.data.shared, salesColumns());

    QString error;
    QVERIFY2(model.load(query, &error), qPrintable(error));

    QCOMPARE(column(model, 2), goods);
    QCOMPARE(column(model, 0).first(), u"1"_s);
}

// 1234.5 + 0 for "abc" + 10 for "１０元" makes 1244.5, yet each amount is shown as stored.
void LedgerListModelTest::totalReadsEveryAmountAsANumber()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    addLine(fixture, u"一号库"_s, u"2024-05-06 00:00:00"_s, u"螺丝"_s, u"1234.5"_s);
    addLine(fixture, u"一号库"_s, u"2024-05-06 00:00:00"_s, u"垫片"_s, u"abc"_s);
    addLine(fixture, u"一号库"_s, u"2024-05-06 00:00:00"_s, u"线"_s, u"１０元"_s,
            u"销售金额=2.25"_s);
    LedgerListModel model(fixture.data.shared, salesColumns());
    LedgerQuery query;
    query.site = u"一号库"_s;
    QString error;

    QVERIFY(model.load(query, &error));
    QCOMPARE(model.total(), 1244.5);
    // Shown as stored.
    QCOMPARE(model.text(1, 3), u"abc"_s);

    // Two columns summed over the same lines in one statement.
    model.setSummedColumns({LineColumn::SaleAmount, LineColumn::PurchaseAmount});
    // total(i) follows the order given to setSummedColumns: index 0 is the sale amount, set on one
    // line only, and index 1 the purchase amount; the test loads again after setting them.
    QVERIFY(model.load(query, &error));
    QCOMPARE(model.total(0), 2.25);
    QCOMPARE(model.total(1), 1244.5);

    // A site with no lines gives no rows and a total of 0.
    query.site = u"没有的库"_s;
    QVERIFY(model.load(query, &error));
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.total(), 0.0);
}

// A list larger than any screen: the view's rows are read by ID when asked for; a reader of
// every row (printing, export) keeps only a few pages.
void LedgerListModelTest::readsRowsAPageAtATime()
{
    // The 1000 lines go in within one transaction, committed once. The total is 0 + 1 + … + 999 =
    // 499500, and loading alone keeps no page.
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    constexpr int lines = 1000;
    QList<qint64> ids;
    {
        Transaction transaction(fixture.data.shared);
        for (int i = 0; i < lines; ++i) {
            ids << addLine(fixture, u"一号库"_s, u"2024-05-06 00:00:00"_s, u"货%1"_s.arg(i),
                           QString::number(i));
        }
        QVERIFY(transaction.commit());
    }
    LedgerListModel model(fixture.data.shared, salesColumns());
    LedgerQuery query;
    query.site = u"一号库"_s;
    QString error;
    QVERIFY(model.load(query, &error));
    QCOMPARE(model.pagesKept(), 0);

    QCOMPARE(model.text(lines - 1, 2), u"货%1"_s.arg(lines - 1));
    QCOMPARE(model.pagesKept(), 1);
    QCOMPARE(model.text(lines - 1, 4), QString::number(ids.last()));
    // Printing and export read through the RowSource interface; walking all 1000 rows must still
    // keep at most keptPages pages.
    const RowSource &rows = model;
    for (int row = 0; row < rows.rowCount(); ++row)
        QCOMPARE(rows.text(row, 2), u"货%1"_s.arg(row));
    QVERIFY(model.pagesKept() <= LedgerListModel::keptPages);
    QCOMPARE(model.total(), lines * (lines - 1) / 2.0);
    QCOMPARE(model.columnWidth(4), 0);
    QCOMPARE(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), u"CD编号"_s);
}

// A search's rows: pending ones, then approved ones, with a page that begins in the one table
// and ends in the other, and rows added as they are found.
void LedgerListModelTest::showsRowsOfTwoTables()
{
    // pageSize - 10 pending lines make one page start among pending rows and end among approved
    // ones. Approved lines carry only a goods name, pending ones an empty date.
    PurchasingFixture fixture(Backend::Sqlite);
    constexpr int pendingLines = LedgerListModel::pageSize - 10;
    LedgerRows pendingRows{pending, {}};
    LedgerRows approvedRows{LedgerTable::ApprovedLines, {}};
    {
        Transaction transaction(fixture.data.shared);
        for (int i = 0; i < pendingLines; ++i)
            pendingRows.ids << addLine(fixture, u"甲"_s, {}, u"待%1"_s.arg(i), u"1"_s);
        for (int i = 0; i < 30; ++i) {
            approvedRows.ids << fixture.insertLine(LedgerTable::ApprovedLines,
                                                   {u"商品名称=审%1"_s.arg(i)});
        }
        QVERIFY(transaction.commit());
    }
    LedgerListModel model(fixture.data.shared, salesColumns());
    model.show({pendingRows, {LedgerTable::ApprovedLines, approvedRows.ids.mid(0, 20)}});
    QCOMPARE(model.rowCount(), pendingLines + 20);
    QCOMPARE(model.text(pendingLines - 1, 2), u"待%1"_s.arg(pendingLines - 1));
    QCOMPARE(model.text(pendingLines + 19, 2), u"审19"_s);
    QCOMPARE(model.tableAt(pendingLines), LedgerTable::ApprovedLines);

    // The ten further approved IDs join the existing approved part rather than forming a third,
    // and their row numbers carry on to pendingLines + 30.
    model.append({LedgerTable::ApprovedLines, approvedRows.ids.mid(20)});
    QCOMPARE(model.rowCount(), pendingLines + 30);
    QCOMPARE(model.rows().size(), 2); // the same table's rows join its part
    QCOMPARE(model.text(pendingLines + 29, 2), u"审29"_s);
    QCOMPARE(model.text(pendingLines + 29, 0), QString::number(pendingLines + 30));
    QCOMPARE(model.idAt(pendingLines + 29), approvedRows.ids.last());
    QCOMPARE(model.text(0, 2), u"待0"_s);
}

void LedgerListModelTest::showsRowsInTheOrderGiven_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QList<int>>("order");   // lines 0 to 4, in the order the list shows them
    QTest::addColumn<bool>("secondDeleted"); // line 1 deleted after its ID was found
    for (const auto &[label, backend] : backends()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", label.constData(), name) << backend;
        };
        row("ascending") << QList<int>{0, 1, 2, 3, 4} << false;
        row("descending") << QList<int>{4, 3, 2, 1, 0} << false;
        row("mixed") << QList<int>{3, 0, 4, 1, 2} << false;
        row("ascending, a line deleted") << QList<int>{0, 1, 2, 3, 4} << true;
        row("mixed, a line deleted") << QList<int>{2, 1, 4, 0} << true;
    }
}

// A search's rows come in the order it found them: each row shows its own line whatever the
// order of the IDs, and a line deleted since shows empty in its place.
void LedgerListModelTest::showsRowsInTheOrderGiven()
{
    QFETCH(Backend, backend);
    QFETCH(QList<int>, order);
    QFETCH(bool, secondDeleted);
    PurchasingFixture fixture(backend);
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids << addLine(fixture, u"甲"_s, {}, u"货%1"_s.arg(i), u"1"_s);
    // The line is deleted with plain SQL after its ID is known but before the model shows it.
    if (secondDeleted) {
        QVERIFY(fixture.data.shared.execute(u"DELETE FROM \"采购出入库\" WHERE \"ID\" = ?"_s,
                                            {ids.at(1)}));
    }
    LedgerRows shown{pending, {}};
    for (int line : std::as_const(order))
        shown.ids << ids.at(line);
    LedgerListModel model(fixture.data.shared, salesColumns());
    model.show({shown});
    QCOMPARE(model.rowCount(), order.size());
    for (int row = 0; row < order.size(); ++row) {
        const int line = order.at(row);
        // A deleted line shows an empty goods name, yet its ID column still shows the ID it was
        // given.
        QCOMPARE(model.text(row, 2), secondDeleted && line == 1 ? QString() : u"货%1"_s.arg(line));
        QCOMPARE(model.text(row, 4), QString::number(ids.at(line)));
    }
}

void LedgerListModelTest::coloursComeFromTheValues()
{
    PurchasingFixture fixture(Backend::Sqlite);
    addLine(fixture, u"一号库"_s, u"2024-05-06 00:00:00"_s, u"螺丝"_s, u"1"_s);
    addLine(fixture, u"一号库"_s, u"2024-05-06 00:00:00"_s, u"垫片"_s, u"abc"_s);
    LedgerListModel model(fixture.data.shared, salesColumns());
    // The callback gets each row's line and a column index and returns a colour or nothing; "abc"
    // reads as 0, so only row 1's amount is red, and no colour gives an invalid QVariant for the
    // foreground role.
    model.setColour([](const PurchaseLine &line, int column) -> std::optional<QColor> {
        if (column == 3 && numberFromText(line.purchaseAmount) == 0)
            return QColor(Qt::red);
        return std::nullopt;
    });
    LedgerQuery query;
    query.site = u"一号库"_s;
    QString error;
    QVERIFY(model.load(query, &error));
    QCOMPARE(model.data(model.index(1, 3), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!model.data(model.index(0, 3), Qt::ForegroundRole).isValid());
}

// Runs with a QCoreApplication, so the model is tested without any widget application.
QTEST_GUILESS_MAIN(LedgerListModelTest)
#include "tst_ledger_list_model.moc"
