/*
 * Checks how a lowered purchase line's missing quantity becomes a pending line of its own in a
 * SplitStore, and the quantity text rules behind it. Each test records lowered lines built by one
 * helper, then reads rows back by index and checks the store's counters: used rows, splits and
 * whether a reinsertion is due. The store is also filled to its fixed row count to show that it
 * refuses more until rows are forgotten, and that forgetting closes the gaps it leaves.
 */
#include "approval/split_store.h"

#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

class SplitStoreTest : public QObject {
    Q_OBJECT

private slots:
    void recordsMissingQuantity_data();
    void recordsMissingQuantity();
    void refusesWhenFullAndStartsOverWhenForgotten();
    void forgetsSettledRowsAndKeepsTheOthers();
    void quantityText_data();
    void quantityText();
};

namespace {

// Sets every field, including the ID, issue number and payment remark, so the checks can tell
// which fields carry over to the split part and which are cleared.
PurchaseLine lowered(const QString &newQuantity, const QString &purchasePrice,
                     const QString &salePrice)
{
    PurchaseLine line;
    line.id = 42;
    line.site = u"一号库"_s;
    line.stockInDate = QDateTime(QDate(2024, 5, 6), QTime(0, 0));
    line.goodsName = u"螺丝"_s;
    line.specification = u"M6"_s;
    line.quantity = newQuantity;
    line.purchasePrice = purchasePrice;
    line.salePrice = salePrice;
    line.remark = u"备"_s;
    line.deliveryNumber = u"CD88"_s;
    line.unit = u"盒"_s;
    line.issueNumber = u"CD000007"_s;
    line.paymentRemark = u"五月"_s;
    return line;
}

} // namespace

void SplitStoreTest::recordsMissingQuantity_data()
{
    QTest::addColumn<QString>("oldQuantity");
    QTest::addColumn<QString>("newQuantity");
    QTest::addColumn<QString>("purchasePrice");
    QTest::addColumn<QString>("salePrice");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("purchaseAmount");
    QTest::addColumn<QString>("saleAmount");

    // Three of ten go missing: 3 × 2.5 gives 7.50, and 3 × 3.335 gives 10.005, which the expected
    // amount shows rounded up to 10.01.
    QTest::newRow("10 to 7") << "10"
                             << "7"
                             << "2.5"
                             << "3.335"
                             << "3"
                             << "7.50"
                             << "10.01";
    // An empty sale price leaves the sale amount empty, not 0.00, while the purchase amount is
    // still 3 × 4 = 12.00.
    QTest::newRow("no sale price") << "5"
                                   << "2"
                                   << "4"
                                   << ""
                                   << "3"
                                   << "12.00"
                                   << "";
    // The new quantity "abc" counts as 0, so all four are missing: 4 × 1.5 = 6.00 and 4 × 2 =
    // 8.00.
    QTest::newRow("no number reads 0") << "4"
                                       << "abc"
                                       << "1.5"
                                       << "2"
                                       << "4"
                                       << "6.00"
                                       << "8.00";
    // 2.5 − 1.25 leaves 1.25, written without trailing zeros, and 1.25 × 0.1 = 0.125 is expected
    // as 0.13.
    QTest::newRow("fractions") << "2.5"
                               << "1.25"
                               << "0.1"
                               << "1"
                               << "1.25"
                               << "0.13"
                               << "1.25";
}

void SplitStoreTest::recordsMissingQuantity()
{
    QFETCH(QString, oldQuantity);
    QFETCH(QString, newQuantity);
    QFETCH(QString, purchasePrice);
    QFETCH(QString, salePrice);
    const double missing = missingQuantity(oldQuantity, newQuantity);
    // Only a drop larger than the threshold is split off, so each data row must pass it before
    // anything is recorded.
    QVERIFY(missing > reductionThreshold);

    SplitStore store;
    QVERIFY(store.record(lowered(newQuantity, purchasePrice, salePrice), missing));

    // The missing part is a pending line of its own: the lowered line's goods, prices and
    // delivery, the missing quantity and its amounts; nothing of the approval's columns.
    const PurchaseLine &part = store.row(0);
    QCOMPARE(part.site, u"一号库"_s);
    QCOMPARE(part.stockInDate, QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    QCOMPARE(part.goodsName, u"螺丝"_s);
    QCOMPARE(part.specification, u"M6"_s);
    QCOMPARE(part.purchasePrice, purchasePrice);
    QCOMPARE(part.salePrice, salePrice);
    QCOMPARE(part.remark, u"备"_s);
    QCOMPARE(part.deliveryNumber, u"CD88"_s);
    QCOMPARE(part.unit, u"盒"_s);
    QTEST(part.quantity, "missing");
    QTEST(part.purchaseAmount, "purchaseAmount");
    QTEST(part.saleAmount, "saleAmount");
    // The part is new: its ID is 0 and its approval columns and state are left at their defaults.
    QCOMPARE(part.id, qint64(0));
    QVERIFY(part.issueNumber.isEmpty() && part.paymentRemark.isEmpty());
    QCOMPARE(part.state, LineState{});
    QCOMPARE(store.usedRowCount(), 1);
    QCOMPARE(store.splitCount(), 1);
    QVERIFY(store.isReinsertionDue());
    // A quantity that rises, 10 to 12, gives a negative missing part, so it is never split.
    QVERIFY(!(missingQuantity(QStringLiteral("10"), QStringLiteral("12")) > reductionThreshold));
}

void SplitStoreTest::refusesWhenFullAndStartsOverWhenForgotten()
{
    SplitStore store;
    // Fills every row the store has, one split per row.
    for (int i = 0; i < SplitStore::rowCount; ++i)
        QVERIFY(store.record(lowered(QStringLiteral("1"), {}, {}), 1));
    // One more is refused, and the last row still holds its earlier quantity "1", not the refused
    // "2".
    QVERIFY(!store.record(lowered(QStringLiteral("9"), {}, {}), 2));
    QCOMPARE(store.usedRowCount(), SplitStore::rowCount);
    QCOMPARE(store.splitCount(), SplitStore::rowCount);
    QCOMPARE(store.row(SplitStore::rowCount - 1).quantity, u"1"_s);
    // The text shown when the store is full is pinned exactly, line break included.
    QCOMPARE(SplitStore::fullMessage(),
             QStringLiteral("最大变更拆单数量为600\r\n如继续拆单请关闭页面重新进入！"));

    QList<int> all;
    for (int i = 0; i < SplitStore::rowCount; ++i)
        all << i;
    // Forgetting every index empties the store, so no reinsertion is due and the next record lands
    // in row 0 again.
    store.forget(all);
    QCOMPARE(store.usedRowCount(), 0);
    QCOMPARE(store.splitCount(), 0);
    QVERIFY(!store.isReinsertionDue());
    QVERIFY(store.record(lowered(QStringLiteral("2"), {}, {}), 3));
    QCOMPARE(store.usedRowCount(), 1);
    QCOMPARE(store.row(0).quantity, QStringLiteral("3"));
}

// The rows an approval settled go; the others move up and keep waiting.
void SplitStoreTest::forgetsSettledRowsAndKeepsTheOthers()
{
    SplitStore store;
    for (const double missing : {1.0, 2.0, 3.0})
        QVERIFY(store.record(lowered(u"10"_s, {}, {}), missing));

    // With parts 1, 2 and 3 recorded, forgetting rows 0 and 2 moves the part of 2 up to row 0, and
    // the next record then takes row 1.
    store.forget({0, 2});

    QCOMPARE(store.usedRowCount(), 1);
    QCOMPARE(store.splitCount(), 1);
    QVERIFY(store.isReinsertionDue());
    QCOMPARE(store.row(0).quantity, u"2"_s);
    QVERIFY(store.record(lowered(u"10"_s, {}, {}), 4));
    QCOMPARE(store.row(1).quantity, u"4"_s);
}

void SplitStoreTest::quantityText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isQuantity");
    QTest::newRow("whole") << u"7"_s << true;
    // Blanks around a number are ignored, and a full-width digit counts as a digit.
    QTest::newRow("decimal with blanks") << u" 6.5 "_s << true;
    QTest::newRow("full-width") << u"７"_s << true;
    QTest::newRow("zero") << u"0"_s << true;
    QTest::newRow("letters") << u"abc"_s << false;
    // A number followed by letters is refused as a whole, as are a minus sign and empty text.
    QTest::newRow("number then letters") << u"12abc"_s << false;
    QTest::newRow("negative") << u"-1"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void SplitStoreTest::quantityText()
{
    QFETCH(QString, text);
    QFETCH(bool, isQuantity);
    QCOMPARE(isQuantityText(text), isQuantity);
}

QTEST_GUILESS_MAIN(SplitStoreTest)
#include "tst_split_store.moc"
