/*
 * Tests purchase-line states, their stored texts, and the writing and reading of lines in both
 * ledger tables. A state has three parts, approval, asset class and payment, and stateAfter gives
 * the state a command leads to, or no value when the command does not apply. The database tests
 * use a TestStore with the ledger schema created first: lineRoundTrip writes a line with every
 * stored column to each table and reads it back by id, then shows that over-long texts and
 * out-of-range amounts are refused. The last test checks that a LineListReader fed one value at a
 * time builds the same line as lineFromQuery.
 */
#include "data/purchase_line.h"
#include "test_store.h"

#include <QSqlError>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

// Registers the types so QTest can carry them in data columns, the optional state included for
// rows with no result.
Q_DECLARE_METATYPE(cxycg::LineCommand)
Q_DECLARE_METATYPE(cxycg::LineState)
Q_DECLARE_METATYPE(std::optional<cxycg::LineState>)
Q_DECLARE_METATYPE(cxycg::LedgerTable)

namespace {

// The default state serves as the pending line: Reverse leads back to it, and its asset and
// payment store as empty texts.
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
    // Its rows come from testing::addBackendRows and give the Backend fetched below, so the round
    // trip runs once per row.
    void lineRoundTrip_data() { testing::addBackendRows(); }
    void lineRoundTrip();
    void listReaderReadsAsEachLineIsRead_data();
    void listReaderReadsAsEachLineIsRead();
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
    // Approval is refused once a line is approved, even to the other asset class.
    row("approve twice", fixedUnpaid, LineCommand::ApproveAsConsumable, std::nullopt);
    // Reverse clears asset and payment as well as approval, so the line is back at the default
    // state.
    row("reverse clears asset and payment", consumablePaid, LineCommand::Reverse, pending);
    row("reverse a pending line", pending, LineCommand::Reverse, std::nullopt);
    row("sign paid", consumableUnpaid, LineCommand::SignPaid, consumablePaid);
    row("sign unpaid", consumablePaid, LineCommand::SignUnpaid, consumableUnpaid);
    // Signing paid on a paid line is not refused; it leaves the state as it was.
    row("sign paid again", consumablePaid, LineCommand::SignPaid, consumablePaid);
    // Changing the asset class keeps the payment part.
    row("sign fixed keeps payment", consumablePaid, LineCommand::SignFixedAsset, fixedPaid);
    row("sign consumable", fixedUnpaid, LineCommand::SignConsumable, consumableUnpaid);
    // Payment and asset signs need an approved line; on a pending one no state results.
    row("sign paid while pending", pending, LineCommand::SignPaid, std::nullopt);
    row("sign asset while pending", pending, LineCommand::SignFixedAsset, std::nullopt);
}

void PurchaseLineTest::moves()
{
    QFETCH(LineState, state);
    QFETCH(LineCommand, command);
    QFETCH(std::optional<LineState>, after);
    const std::optional<LineState> actual = stateAfter(state, command);
    // Presence is compared first, so the dereference below runs only when both hold a value.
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
    // Reading the texts back means each from-text function must also turn the empty asset and
    // payment texts of a pending line into the default parts.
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
    // The same line goes into each table in turn, getting its own id in each.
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
        // With one line in the table the next id finds nothing, and the lookup must report Missing
        // rather than an error.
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
    // Infinite, not-a-number and 10^13 amounts are each refused, the error naming the column and
    // the range.
    for (const QString &amount : {u"inf.00"_s, u"-inf"_s, u"nan"_s, u"1e13"_s}) {
        line.saleAmount = amount;
        QVERIFY(!insertLine(*database, LedgerTable::PendingLines, line, storedLineColumns(), &id,
                            &error));
        QVERIFY2(error.contains(u"销售金额"_s) && error.contains(u"超出可记录的范围"_s),
                 qPrintable(error));
    }
}

// The reader of a list makes each date once: a line whose stored dates it has met before is the
// line each was read into on its own, and so are its cells, whichever column of which table the
// same stored text comes from (a text the one column reads as a date, another may not).
void PurchaseLineTest::listReaderReadsAsEachLineIsRead_data()
{
    QTest::addColumn<LedgerTable>("table");
    QTest::addColumn<QString>("stored");
    for (LedgerTable table : {LedgerTable::PendingLines, LedgerTable::ApprovedLines}) {
        const char *name = table == LedgerTable::PendingLines ? "pending" : "approved";
        // Each table gets the same six texts: date-times, a day alone, a date text in another
        // form, an impossible date and an empty value.
        QTest::addRow("%s, midnight", name) << table << u"2024-05-06 00:00:00"_s;
        QTest::addRow("%s, a time of day", name) << table << u"2024-05-06 13:05:09"_s;
        QTest::addRow("%s, a day alone", name) << table << u"2024-05-06"_s;
        QTest::addRow("%s, a date text", name) << table << u"2024年5月6日13时"_s;
        QTest::addRow("%s, no date", name) << table << u"2024-13-45 00:00:00"_s;
        QTest::addRow("%s, empty", name) << table << QString();
    }
}

void PurchaseLineTest::listReaderReadsAsEachLineIsRead()
{
    QFETCH(LedgerTable, table);
    QFETCH(QString, stored);
    testing::TestStore store(Backend::Sqlite);
    const auto database = store.connect();
    QVERIFY2(database->createLedgerSchema(), qPrintable(database->lastError()));
    // The id, three date columns and one plain text column, in the order the reader is given
    // positions.
    const LineColumns columns{LineColumn::Id, LineColumn::StockInDate, LineColumn::IssueDate,
                              LineColumn::PaymentDate, LineColumn::GoodsName};
    // The text under test in every date column, on three lines between others.
    QSqlQuery insert(database->connection());
    QVERIFY(insert.prepare(u"INSERT INTO \"%1\" (\"入库日期\", \"出库日期\", \"收款日期\", "
                           "\"商品名称\") VALUES (?, ?, ?, ?)"_s.arg(tableName(table))));
    for (int line = 0; line < 6; ++line) {
        const QVariant day = line % 2 == 0 ? QVariant(stored) : QVariant(u"2023-01-02 03:04:05"_s);
        for (const QVariant &value : {day, day, day, QVariant(u"货%1"_s.arg(line))})
            insert.addBindValue(storableValue(value));
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    QSqlQuery query(database->connection());
    // Ordered by ID, so lines come back in the order they were inserted.
    QVERIFY(query.exec(selectLinesStatement(table, columns) + u" ORDER BY \"ID\""_s));
    LineListReader reader(table, columns);
    int lines = 0;
    while (query.next()) {
        ++lines;
        // Each row read on its own gives the line the reader's result must match.
        const PurchaseLine expected = lineFromQuery(query, table, columns);
        PurchaseLine line;
        // Position at matches the order of columns the select statement was built with.
        for (int at = 0; at < columns.size(); ++at)
            reader.read(&line, at, query.value(at));
        QCOMPARE(line.stockInDate, expected.stockInDate);
        QCOMPARE(line.issueDate, expected.issueDate);
        QCOMPARE(line.paymentDate, expected.paymentDate);
        for (LineColumn column : columns)
            QCOMPARE(reader.cellText(line, column), lineCellText(expected, column));
    }
    // All six inserted lines must have been read.
    QCOMPARE(lines, 6);
}

QTEST_GUILESS_MAIN(PurchaseLineTest)
#include "tst_purchase_line.moc"
