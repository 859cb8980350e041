/*
 * Checks the money figures the cash-flow window is built from, on every backend or on SQLite
 * alone. FiguresFixture fills the ledger tables with amounts such as a person might type. Each
 * store test reads them back through readListedNames, readNameSums, readFundsFigures or
 * readLivingExpenseTotal, then feeds the results to remainingCash and the text formatters. The
 * remaining and margin tests use no store. announcedCounter checks which counter
 * announcePurchaseChange writes when the settings file and the session disagree.
 */
#include "cashflow/cash_flow_figures.h"
#include "data/purchase_change.h"
#include "data/text_forms.h"
#include "purchasing_fixture.h"

#include <QTest>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// Two registered sites (乙 has no lines) and lines of 甲 and of the unregistered 丙 in both
// tables; amounts a person may have typed, remarks with and without the debt word.
class FiguresFixture : public PurchasingFixture {
public:
    // Rows go into each table in the order written here, so the list checks depend on it. The
    // remitters are registered in the reverse order of their first remittances, which tells table
    // order apart from remittance order.
    explicit FiguresFixture(Backend backend) : PurchasingFixture(backend)
    {
        for (const QString &site : {u"甲"_s, u"乙"_s})
            insert(LedgerTable::Sites, {u"仓库名称B"_s}, {site});
        // These four texts read as 12.5, 0, 0 and 3, a sum of 15.5. Full-width digits count like
        // ASCII ones, and the unreadable and empty texts count nothing.
        for (const QString &amount : {u"１２.５"_s, u"abc"_s, QString(), u"3"_s})
            pending(u"甲"_s, amount, QString());
        // 丙 is never registered, so its lines reach the totals but not the name lists. Its remark
        // holds the debt word used in the funds checks below.
        pending(u"丙"_s, u"7"_s, u"欠款"_s);
        // The sale of 100 goes only to the sales sums. The purchase of 40 is what the approved and
        // credit figures count, and the remark makes it credit under 欠.
        approved(u"甲"_s, u"100"_s, u"40"_s, u"月底欠"_s);
        approved(u"丙"_s, u"2"_s, u"1"_s, QString());
        // The first remitter's two remittances give 500 + 25 = 525, the 25 written in full-width
        // digits. With the other remitter's 9 the total is 534.
        for (const auto &[remitter, cash] :
             {std::pair{u"张三"_s, u"500"_s}, {u"张三"_s, u"２５"_s}, {u"王五"_s, u"9"_s}})
            insert(LedgerTable::Remittances, {u"汇款人"_s, u"现金"_s}, {remitter, cash});
        insert(LedgerTable::Remitters, {u"姓名"_s}, {u"王五"_s});
        insert(LedgerTable::Remitters, {u"姓名"_s}, {u"张三"_s});
    }

    void pending(const QString &site, const QString &amount, const QString &remark)
    {
        insertLine(LedgerTable::PendingLines, {u"仓库名称="_s + site, u"采购金额="_s + amount,
                                               u"备注="_s + remark, u"审批签名=未审批"_s});
    }
    // An approved line carries both a sale and a purchase amount. Only the purchase enters the
    // approved and credit purchase figures.
    void approved(const QString &site, const QString &sale, const QString &purchase,
                  const QString &remark)
    {
        insertLine(LedgerTable::ApprovedLines,
                   {u"仓库名称="_s + site, u"销售金额="_s + sale, u"采购金额="_s + purchase,
                    u"备注="_s + remark, u"审批签名=已审批"_s});
    }
};

} // namespace

class CashFlowFiguresTest : public QObject {
    Q_OBJECT

private slots:
    void sumsPerName_data() { addBackendRows(); }
    // The store adds the amounts as the program reads numbers from text, per listed name in
    // the list's order; a line of an unregistered site is summed but listed nowhere.
    void sumsPerName()
    {
        QFETCH(Backend, backend);
        FiguresFixture fixture(backend);
        QStringList names;
        QString error;
        // Both lists come in the order of their registration tables, not by name or by sum.
        QVERIFY2(readListedNames(fixture.data.shared, SumKind::PendingPurchases, &names, &error),
                 qPrintable(error));
        QCOMPARE(names, (QStringList{u"甲"_s, u"乙"_s}));
        QVERIFY(readListedNames(fixture.data.shared, SumKind::Remittances, &names, &error));
        QCOMPARE(names, (QStringList{u"王五"_s, u"张三"_s}));

        // The same map and error string are reused for every read in this test.
        QHash<QString, NameSums> sums;
        QVERIFY2(readNameSums(fixture.data.shared, SumKind::PendingPurchases, &sums, &error),
                 qPrintable(error));
        // Summing with numberFromText ties the expected total to the program's own parser, and the
        // literal 15.5 below pins what that parser gives.
        double typed = 0;
        for (const QString &amount : {u"１２.５"_s, u"abc"_s, QString(), u"3"_s})
            typed += numberFromText(amount);
        QCOMPARE(sums.value(u"甲"_s).amount, typed);
        QCOMPARE(sums.value(u"甲"_s).amount, 15.5);
        // 乙 has no lines, so the map has no entry for it at all, not a zero entry.
        QVERIFY(!sums.contains(u"乙"_s));

        QVERIFY(readNameSums(fixture.data.shared, SumKind::ApprovedSales, &sums, &error));
        QCOMPARE(sums.value(u"甲"_s).amount, 100.0);
        QCOMPARE(sums.value(u"甲"_s).cost, 40.0);
        QVERIFY(readNameSums(fixture.data.shared, SumKind::Remittances, &sums, &error));
        QCOMPARE(sums.value(u"张三"_s).amount, 525.0);

        FundsFigures figures;
        // The debt word is matched in the remarks of both line tables. 丙's pending 7 and 甲's
        // approved purchase of 40 make the 47, and 甲's sale of 100 is not counted.
        QVERIFY2(readFundsFigures(fixture.data.shared, u"欠"_s, &figures, &error),
                 qPrintable(error));
        QCOMPARE(figures.remitted, 534.0);
        QCOMPARE(figures.pendingPurchases, 22.5); // 丙's 7 with 甲's 15.5
        QCOMPARE(figures.approvedPurchases, 41.0);
        QCOMPARE(figures.creditPurchases, 47.0); // both tables; a NULL remark is no debt
        // With a null debt word no remark counts as credit, and the other figures do not change.
        QVERIFY(readFundsFigures(fixture.data.shared, QString(), &figures, &error));
        QCOMPARE(figures.creditPurchases, 0.0);
        QCOMPARE(figures.pendingPurchases, 22.5);
    }

    void amountsPastTheRangeCountNothing_data() { addBackendRows(); }
    // One amount too large for a double ("1e400", as an older version let it be typed) counts 0
    // in every sum: the living expenses L and the remaining cash R stay finite and R keeps L.
    void amountsPastTheRangeCountNothing()
    {
        QFETCH(Backend, backend);
        FiguresFixture fixture(backend);
        // Every text past a double's range counts 0, whether signed or full-width, so the expense
        // total stays at the 50.
        for (const QString &amount : {u"50"_s, u"1e400"_s, u"-1e400"_s, u"１ｅ４００"_s})
            fixture.insert(LedgerTable::LivingExpenses, {u"生活开支现金"_s}, {amount});
        // Each extra row carries an out-of-range amount, including a pending line with the debt
        // word. The figures below equal those of sumsPerName, so each row added 0.
        fixture.insert(LedgerTable::Remittances, {u"汇款人"_s, u"现金"_s}, {u"王五"_s, u"1e400"_s});
        fixture.pending(u"甲"_s, u"1e400"_s, u"欠款"_s);
        fixture.approved(u"甲"_s, u"1e400"_s, u"-1e400"_s, QString());

        QString error;
        double living = -1;
        QVERIFY2(readLivingExpenseTotal(fixture.data.shared, &living, &error), qPrintable(error));
        QCOMPARE(living, 50.0);
        QCOMPARE(u"开支金额："_s + plainNumberText(living) + u"元"_s, u"开支金额：50元"_s);

        FundsFigures figures;
        QVERIFY2(readFundsFigures(fixture.data.shared, u"欠"_s, &figures, &error),
                 qPrintable(error));
        QCOMPARE(figures.remitted, 534.0);
        QCOMPARE(figures.pendingPurchases, 22.5);
        QCOMPARE(figures.approvedPurchases, 41.0);
        QCOMPARE(figures.creditPurchases, 47.0);
        // 534 − 22.5 − 41 − 50 + 47 = 467.5. Credit purchases are added back, and the other
        // outflows are subtracted.
        const double remaining = remainingCash(figures, living);
        QCOMPARE(remaining, 534.0 - 22.5 - 41.0 - 50.0 + 47.0);
        QCOMPARE(cashAmountText(remaining), u"￥：467.50元"_s);
        QCOMPARE(cashAmountText(figures.remitted), u"￥：534.00元"_s);

        QHash<QString, NameSums> sums;
        QVERIFY(readNameSums(fixture.data.shared, SumKind::Remittances, &sums, &error));
        QCOMPARE(sums.value(u"王五"_s).amount, 9.0);
        QVERIFY(readNameSums(fixture.data.shared, SumKind::ApprovedSales, &sums, &error));
        QCOMPARE(sums.value(u"甲"_s).amount, 100.0);
        QCOMPARE(sums.value(u"甲"_s).cost, 40.0);
    }

    void remaining_data()
    {
        // The FundsFigures literal in remaining fixes pending at 120 and approved at 180. Only
        // remitted, credit and living change from row to row.
        QTest::addColumn<double>("remitted");
        QTest::addColumn<double>("credit");
        QTest::addColumn<double>("living");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("capitals");
        // B + C = 300 throughout.
        QTest::newRow("no credit")
            << 1000.0 << 0.0 << 50.0 << u"￥：650.00元"_s << u"陆佰伍拾元整"_s;
        // 1000 − 300 gives 700 with a credit of 0.1, but 700.11 with 0.11. These two rows pin
        // where a small credit starts to count.
        QTest::newRow("credit of 0.1 not added")
            << 1000.0 << 0.1 << 0.0 << u"￥：700.00元"_s << u"柒佰元整"_s;
        QTest::newRow("credit of 0.11 added")
            << 1000.0 << 0.11 << 0.0 << u"￥：700.11元"_s << u"柒佰元零壹角壹分"_s;
        QTest::newRow("negative") << 100.0 << 0.0 << 50.5 << u"￥：-250.50元"_s
                                  << u"负贰佰伍拾元零伍角整"_s;
        // 300 − 300 − 0.004 = −0.004. It shows as 0.00 with no minus sign, and as the single
        // capital for zero.
        QTest::newRow("a fraction of a fen below 0")
            << 300.0 << 0.0 << 0.004 << u"￥：0.00元"_s << u"零"_s;
    }
    void remaining()
    {
        QFETCH(double, remitted);
        QFETCH(double, credit);
        QFETCH(double, living);
        QFETCH(QString, amount);
        QFETCH(QString, capitals);
        // Braced in FundsFigures member order: remitted, pending, approved, credit.
        const double cash = remainingCash({remitted, 120, 180, credit}, living);
        QCOMPARE(cashAmountText(cash), amount);
        QCOMPARE(chineseCapitalText(cash), capitals);
    }

    // The rows fit written = max(file value + 1, own): 7 and 3 give 8, and 7 and 10 give 10. A
    // file of 0, or no counter at all, gives 1 when own is 0.
    void announcedCounter_data()
    {
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<qint64>("own");
        QTest::addColumn<qint64>("written");
        QTest::newRow("another workstation counted further") << u"7"_s << qint64(3) << qint64(8);
        QTest::newRow("this one counted further") << u"7"_s << qint64(10) << qint64(10);
        QTest::newRow("a reset file") << u"0"_s << qint64(0) << qint64(1);
        QTest::newRow("no counter yet") << QString() << qint64(0) << qint64(1);
    }
    // Two workstations that count on their own never write the value the file holds.
    void announcedCounter()
    {
        QFETCH(QString, inFile);
        QFETCH(qint64, own);
        QFETCH(qint64, written);
        PurchasingFixture fixture(Backend::Sqlite);
        SettingsFile settings = SettingsFile::inRunDirectory(fixture.session.runDirectory);
        // A null inFile leaves the key unwritten, so the file holds no counter.
        if (!inFile.isNull())
            QVERIFY(settings.write(u"自动巡查"_s, u"位置"_s, inFile));
        fixture.session.changeCounter = own;
        QString error;
        // The counter chosen goes both into the settings file and back into the session, as the
        // next two checks show.
        QVERIFY2(announcePurchaseChange(fixture.session, fixture.data.shared, &error),
                 qPrintable(error));
        QCOMPARE(fixture.changeCounterInFile(), QString::number(written));
        QCOMPARE(fixture.session.changeCounter, written);
    }

    void margin()
    {
        // Sales of 200 and cost of 150 give (200 − 150) / 200 = 25%. Zero sales give no text
        // rather than a division by zero.
        QCOMPARE(marginText(200, 150), std::optional<QString>(u"25.00%"_s));
        QCOMPARE(marginText(0, 10), std::nullopt);
    }
};

QTEST_MAIN(CashFlowFiguresTest)
#include "tst_cash_flow_figures.moc"
