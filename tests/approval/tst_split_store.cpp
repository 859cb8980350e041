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

SplitSource source(const QString &newQuantity, const QString &purchasePrice,
                   const QString &salePrice)
{
    return {QStringLiteral("一号库"),
            QStringLiteral("2024年5月6日"),
            QStringLiteral("螺丝"),
            QStringLiteral("M6"),
            newQuantity,
            purchasePrice,
            salePrice,
            QStringLiteral("备"),
            QStringLiteral("CD88"),
            QStringLiteral("盒")};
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

    QTest::newRow("10 to 7") << "10"
                             << "7"
                             << "2.5"
                             << "3.335"
                             << "3"
                             << "7.50"
                             << "10.01";
    QTest::newRow("no sale price") << "5"
                                   << "2"
                                   << "4"
                                   << ""
                                   << "3"
                                   << "12.00"
                                   << "";
    QTest::newRow("no number reads 0") << "4"
                                       << "abc"
                                       << "1.5"
                                       << "2"
                                       << "4"
                                       << "6.00"
                                       << "8.00";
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
    QVERIFY(missing > reductionThreshold);

    SplitStore store;
    QVERIFY(store.record(source(newQuantity, purchasePrice, salePrice), missing));

    const SplitStore::Row expected = {
        QStringLiteral("一号库"),
        QStringLiteral("螺丝"),
        QStringLiteral("M6"),
        newQuantity,
        purchasePrice,
        salePrice,
        QStringLiteral("备"),
        QStringLiteral("CD88"),
        QStringLiteral("盒"),
        QStringLiteral("2024年5月6日"),
    };
    SplitStore::Row row = store.row(0);
    for (int cell = 0; cell < 10; ++cell)
        QCOMPARE(row.at(cell), expected.at(cell));
    QTEST(row.at(10), "purchaseAmount");
    QTEST(row.at(11), "saleAmount");
    QTEST(row.at(12), "missing");
    QCOMPARE(store.usedRowCount(), 1);
    QCOMPARE(store.splitCount(), 1);
    QVERIFY(store.isReinsertionDue());
    QVERIFY(!(missingQuantity(QStringLiteral("10"), QStringLiteral("12")) > reductionThreshold));
}

void SplitStoreTest::refusesWhenFullAndStartsOverWhenForgotten()
{
    SplitStore store;
    for (int i = 0; i < SplitStore::rowCount; ++i)
        QVERIFY(store.record(source(QStringLiteral("1"), {}, {}), 1));
    const SplitStore::Row last = store.row(SplitStore::rowCount - 1);
    QVERIFY(!store.record(source(QStringLiteral("9"), {}, {}), 2));
    QCOMPARE(store.usedRowCount(), SplitStore::rowCount);
    QCOMPARE(store.splitCount(), SplitStore::rowCount);
    QCOMPARE(store.row(SplitStore::rowCount - 1), last);
    QCOMPARE(SplitStore::fullMessage(),
             QStringLiteral("最大变更拆单数量为600\r\n如继续拆单请关闭页面重新进入！"));

    QList<int> all;
    for (int i = 0; i < SplitStore::rowCount; ++i)
        all << i;
    store.forget(all);
    QCOMPARE(store.usedRowCount(), 0);
    QCOMPARE(store.splitCount(), 0);
    QVERIFY(!store.isReinsertionDue());
    QVERIFY(store.row(SplitStore::rowCount - 1).at(0).isEmpty());
    QVERIFY(store.record(source(QStringLiteral("2"), {}, {}), 3));
    QCOMPARE(store.row(0).at(12), QStringLiteral("3"));
}

// The rows an approval settled go; the others move up and keep waiting.
void SplitStoreTest::forgetsSettledRowsAndKeepsTheOthers()
{
    SplitStore store;
    for (const QString &quantity : {u"1"_s, u"2"_s, u"3"_s})
        QVERIFY(store.record(source(quantity, {}, {}), 1));

    store.forget({0, 2});

    QCOMPARE(store.usedRowCount(), 1);
    QCOMPARE(store.splitCount(), 1);
    QVERIFY(store.isReinsertionDue());
    QCOMPARE(store.row(0).at(3), u"2"_s);
    QVERIFY(store.row(1).at(0).isEmpty());
}

void SplitStoreTest::quantityText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isQuantity");
    QTest::newRow("whole") << u"7"_s << true;
    QTest::newRow("decimal with blanks") << u" 6.5 "_s << true;
    QTest::newRow("full-width") << u"７"_s << true;
    QTest::newRow("zero") << u"0"_s << true;
    QTest::newRow("letters") << u"abc"_s << false;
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
