#include "data/purchase_line.h"
#include "test_store.h"

#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(cxycg::LineCommand)
Q_DECLARE_METATYPE(cxycg::LineState)
Q_DECLARE_METATYPE(std::optional<cxycg::LineState>)

namespace {

const LineState pending{};
const LineState fixedUnpaid{ApprovalState::Approved, AssetClass::FixedAsset, PaymentState::Unpaid};
const LineState consumableUnpaid{ApprovalState::Approved, AssetClass::Consumable,
                                 PaymentState::Unpaid};
const LineState consumablePaid{ApprovalState::Approved, AssetClass::Consumable, PaymentState::Paid};
const LineState fixedPaid{ApprovalState::Approved, AssetClass::FixedAsset, PaymentState::Paid};

} // namespace

class PurchaseLineTest : public QObject {
    Q_OBJECT

private slots:
    void moves_data();
    void moves();
    void storedTexts_data();
    void storedTexts();
    void lineRoundTrip_data() { testing::addBackendRows(); }
    void lineRoundTrip();
};

void PurchaseLineTest::moves_data()
{
    QTest::addColumn<LineState>("state");
    QTest::addColumn<LineCommand>("command");
    QTest::addColumn<std::optional<LineState>>("after");
    const auto row = [](const char *name, LineState state, LineCommand command,
                        std::optional<LineState> after) {
        QTest::newRow(name) << state << command << after;
    };
    row("approve as fixed asset", pending, LineCommand::ApproveAsFixedAsset, fixedUnpaid);
    row("approve as consumable", pending, LineCommand::ApproveAsConsumable, consumableUnpaid);
    row("approve twice", fixedUnpaid, LineCommand::ApproveAsConsumable, std::nullopt);
    row("reverse clears asset and payment", consumablePaid, LineCommand::Reverse, pending);
    row("reverse a pending line", pending, LineCommand::Reverse, std::nullopt);
    row("sign paid", consumableUnpaid, LineCommand::SignPaid, consumablePaid);
    row("sign unpaid", consumablePaid, LineCommand::SignUnpaid, consumableUnpaid);
    row("sign paid again", consumablePaid, LineCommand::SignPaid, consumablePaid);
    row("sign fixed keeps payment", consumablePaid, LineCommand::SignFixedAsset, fixedPaid);
    row("sign consumable", fixedUnpaid, LineCommand::SignConsumable, consumableUnpaid);
    row("sign paid while pending", pending, LineCommand::SignPaid, std::nullopt);
    row("sign asset while pending", pending, LineCommand::SignFixedAsset, std::nullopt);
}

void PurchaseLineTest::moves()
{
    QFETCH(LineState, state);
    QFETCH(LineCommand, command);
    QFETCH(std::optional<LineState>, after);
    const std::optional<LineState> actual = stateAfter(state, command);
    QCOMPARE(actual.has_value(), after.has_value());
    if (after)
        QVERIFY(*actual == *after);
}

void PurchaseLineTest::storedTexts_data()
{
    QTest::addColumn<LineState>("state");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("pending") << pending << QStringList{u"未审批"_s, QString(), QString()};
    QTest::newRow("fixed, unpaid")
        << fixedUnpaid << QStringList{u"已审批"_s, u"固定资产"_s, u"未收款"_s};
    QTest::newRow("consumable, paid")
        << consumablePaid << QStringList{u"已审批"_s, u"耗材资产"_s, u"已收款"_s};
}

// The ledger's vocabulary exactly as it is stored, and read back to the same state.
void PurchaseLineTest::storedTexts()
{
    QFETCH(LineState, state);
    QFETCH(QStringList, texts);
    QCOMPARE(
        (QStringList{stateText(state.approval), stateText(state.asset), stateText(state.payment)}),
        texts);
    const LineState read{approvalStateFromText(texts.at(0)), assetClassFromText(texts.at(1)),
                         paymentStateFromText(texts.at(2))};
    QVERIFY(read == state);
}

// A line written with every column and read back is the same line in either table, the issue
// and payment dates kept as date texts in the one and as dates in the other.
void PurchaseLineTest::lineRoundTrip()
{
    QFETCH(Backend, backend);
    testing::TestStore store(backend);
    const auto database = store.connect();
    QVERIFY2(database->createLedgerSchema(), qPrintable(database->lastError()));
    PurchaseLine line;
    line.site = u"李's 工地"_s;
    line.stockInDate = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    line.issueDate = QDateTime(QDate(2024, 5, 6), QTime(0, 0));
    line.deliveryNumber = u"CD240501"_s;
    line.issueNumber = u"CD000007"_s;
    line.goodsName = u"膨胀螺丝"_s;
    line.specification = u"M8×80"_s;
    line.unit = u"盒"_s;
    line.quantity = u"10"_s;
    line.purchasePrice = u"2"_s;
    line.salePrice = u"3"_s;
    line.purchaseAmount = u"20.00"_s;
    line.saleAmount = u"30.00"_s;
    line.state = fixedPaid;
    line.paymentRemark = u"五月货款"_s;
    line.paymentDate = QDateTime(QDate(2024, 6, 1), QTime(0, 0));
    line.changeDate = QDateTime(QDate(2024, 5, 3), QTime(11, 30));
    for (LedgerTable table : {LedgerTable::PendingLines, LedgerTable::ApprovedLines}) {
        qint64 id = 0;
        QString error;
        QVERIFY2(insertLine(*database, table, line, storedLineColumns(), &id, &error),
                 qPrintable(error));
        PurchaseLine read;
        QCOMPARE(readLineById(*database, table, id, storedLineColumns(), &read, &error),
                 LineLookup::Found);
        QCOMPARE(read.id, id);
        for (LineColumn column : storedLineColumns())
            QCOMPARE(lineCellText(read, column), lineCellText(line, column));
        QCOMPARE(readLineById(*database, table, id + 1, storedLineColumns(), &read, &error),
                 LineLookup::Missing);
    }
    // A text longer than a column holds is refused before anything is stored.
    line.remark = QString(maximumTextLength + 1, u'x');
    qint64 id = 0;
    QString error;
    QVERIFY(
        !insertLine(*database, LedgerTable::PendingLines, line, storedLineColumns(), &id, &error));
    QVERIFY2(error.contains(u"备注"_s), qPrintable(error));

    // So is an amount that would read back as 0 or lose its cents.
    line.remark.clear();
    for (const QString &amount : {u"inf.00"_s, u"-inf"_s, u"nan"_s, u"1e13"_s}) {
        line.saleAmount = amount;
        QVERIFY(!insertLine(*database, LedgerTable::PendingLines, line, storedLineColumns(), &id,
                            &error));
        QVERIFY2(error.contains(u"销售金额"_s) && error.contains(u"超出可记录的范围"_s),
                 qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(PurchaseLineTest)
#include "tst_purchase_line.moc"
