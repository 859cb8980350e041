/*
 * Exercises the approval runs (approveLine, approveLines, reverseLine and reverseLines) by seeding
 * a PurchasingFixture with pending lines, running a function on it and comparing the stored rows,
 * issue numbers and trail rows that result. The helpers in the anonymous namespace build a pending
 * line in column=value form, grid rows whose cells carry spaces as typed, the approval boxes, and
 * the columns a stored line is expected to hold. A SplitStore records quantity reductions made in
 * the grid, and an approval of that line writes them back as new pending lines. Several tests
 * snapshot the whole store with everything() before and after a run, to show that a refused or
 * failed run changes nothing.
 */
#include "approval/approval_run.h"
#include "approval/split_store.h"
#include "data/running_number.h"
#include "purchasing_fixture.h"
#include "trail_rows.h"

#include <QSqlQuery>
#include <QTest>
#include <QThread>

using namespace cxycg;
using namespace Qt::StringLiterals;
using namespace cxycg::testing;

// Registers LedgerTable with Qt's meta-type system, so it can be carried in a QVariant the way
// QTest data columns carry their values.
Q_DECLARE_METATYPE(cxycg::LedgerTable)

class ApprovalRunTest : public QObject {
    Q_OBJECT

private slots:
    // addBackendRows fills the backend column that the test reads with QFETCH, so the test runs
    // once for each row it adds.
    void singleApprovalAndReversal_data() { addBackendRows(); }
    void singleApprovalAndReversal();
    void batchApprovalAndReversal_data() { addBackendRows(); }
    void batchApprovalAndReversal();
    void refusals_data() { addBackendRows(); }
    void refusals();
    void linesTheMoveDoesNotApplyToAreRefused_data() { addBackendRows(); }
    void linesTheMoveDoesNotApplyToAreRefused();
    void leftoverLinesMoveWithTheirDates_data() { addBackendRows(); }
    void leftoverLinesMoveWithTheirDates();
    void movedDatesTakeTheStoredForm_data();
    void movedDatesTakeTheStoredForm();
    void splitLinesAreReinserted_data();
    void splitLinesAreReinserted();
    void failureLeavesEverythingAsItWas_data();
    void failureLeavesEverythingAsItWas();
    void concurrentApprovals_data() { addBackendRows(); }
    void concurrentApprovals();
    void runWritesOneTrailRow_data();
    void runWritesOneTrailRow();
};

namespace {

// Short names for the two line tables. A run moves lines between them: an approval moves from
// pending to approved, and a reversal moves back.
const LedgerTable pending = LedgerTable::PendingLines;
const LedgerTable approved = LedgerTable::ApprovedLines;

// A pending line as the purchase entry stores it.
QStringList pendingLine(const QString &goods, const QString &salePrice)
{
    // The stored quantity is 10 at a purchase price of 2 (amount 20), and both dates fall at
    // midnight. Every split test measures its reductions against this quantity of 10.
    return {QStringLiteral("仓库名称=一号库"),
            QStringLiteral("入库日期=2024-05-01 00:00:00"),
            QStringLiteral("CD单号=CD88"),
            QStringLiteral("商品名称=") + goods,
            QStringLiteral("商品单位=盒"),
            QStringLiteral("商品数量=10"),
            QStringLiteral("采购单价=2"),
            QStringLiteral("销售单价=") + salePrice,
            QStringLiteral("采购金额=20"),
            QStringLiteral("审批签名=未审批"),
            QStringLiteral("变更日期=2024-05-01 00:00:00")};
}

// Both dates carry a time of day, yet the expected columns show only the date (出库日期=2024-05-06).
// The padded remark is expected trimmed as 出款编号=五月货款, and fixedAsset gives 变更资产=固定资产. An approved
// line keeps its entered 变更日期 (2024-05-01), while split lines written back carry this changeDate
// (2024-05-03).
ApprovalBoxes boxes()
{
    ApprovalBoxes boxes;
    boxes.issueDate = QDateTime(QDate(2024, 5, 6), QTime(15, 20));
    boxes.paymentDate = QDateTime(QDate(2024, 6, 1), QTime(9, 0));
    boxes.paymentRemark = QStringLiteral(" 五月货款 ");
    boxes.fixedAsset = true;
    boxes.changeDate = QDateTime(QDate(2024, 5, 3), QTime(11, 0));
    return boxes;
}

// The grid row of a line with its cells edited, spaces around them as typed.
PurchaseLine gridLine(qint64 id, const QString &salePrice)
{
    // Almost every text cell is padded, so a test can tell which cells a run trims and which it
    // writes as they stand. The quantity 7 stands against the stored 10.
    PurchaseLine line;
    line.id = id;
    line.goodsName = QStringLiteral(" 螺丝 ");
    line.specification = QStringLiteral(" M6 ");
    line.quantity = QStringLiteral(" 7 ");
    line.purchasePrice = QStringLiteral(" 2 ");
    line.salePrice = salePrice;
    line.purchaseAmount = QStringLiteral(" 14.00 ");
    line.saleAmount = QStringLiteral(" 21.00 ");
    line.remark = QStringLiteral(" 备注 ");
    return line;
}

QString upcomingIssueNumber(Database &database)
{
    // Reads the next issue number without taking it. A missing value becomes an empty string, so
    // QCOMPARE reports a mismatch instead of failing on an empty optional.
    return peekNextRunningNumber(database, RunningNumber::IssueNumber).value_or(QString());
}

QList<qint64> ids(PurchasingFixture &fixture, LedgerTable table)
{
    QList<qint64> ids;
    // The IDs come in the order fixture.rows returns them, and the QList comparisons in the tests
    // depend on that order.
    for (const QString &id : fixture.rows(table, {QStringLiteral("ID")}))
        ids << id.toLongLong();
    return ids;
}

QStringList issueNumbers(PurchasingFixture &fixture)
{
    return fixture.rows(LedgerTable::IssueNumbers, {QStringLiteral("CD编号")});
}

// The columns an approval writes, before the ones the line keeps from its entry.
QStringList approvedColumns(const QString &goods, const QString &specification,
                            const QString &amounts, const QString &issueNumber)
{
    // amounts is "purchase|sale", so "14.00|21.00" gives 14.00 and 21.00, and " 14.00 | 21.00 "
    // keeps its spaces around each part. The quantity (7) and sale price (3) are always expected
    // trimmed; goods and specification come from the caller.
    const QStringList amountTexts = amounts.split(u'|');
    return {QStringLiteral("仓库名称=一号库"),
            QStringLiteral("入库日期=2024-05-01"),
            QStringLiteral("出库日期=2024-05-06"),
            QStringLiteral("CD单号=CD88"),
            QStringLiteral("CD编号=") + issueNumber,
            QStringLiteral("商品名称=") + goods,
            QStringLiteral("商品规格=") + specification,
            QStringLiteral("商品单位=盒"),
            QStringLiteral("商品数量=7"),
            QStringLiteral("采购单价=2"),
            QStringLiteral("销售单价=3"),
            QStringLiteral("采购金额=") + amountTexts.at(0),
            QStringLiteral("销售金额=") + amountTexts.at(1),
            QStringLiteral("备注=备注"),
            QStringLiteral("审批签名=已审批"),
            QStringLiteral("出款编号=五月货款"),
            QStringLiteral("收款日期=2024-06-01"),
            QStringLiteral("变更日期=2024-05-01"),
            QStringLiteral("变更资产=固定资产"),
            QStringLiteral("回款情况=未收款")};
}

// The columns a reversal leaves, with the issue and payment dates as the pending table's text.
QStringList reversedColumns(const QString &quantity, const QString &amounts)
{
    // The goods, specification, purchase price and remark keep the grid's padding. The issue
    // number, payment remark, asset class and collection columns are absent from the list, since
    // the reversal clears them. The two dates appear in the pending table's Chinese date text.
    const QStringList amountTexts = amounts.split(u'|');
    return {QStringLiteral("仓库名称=一号库"),
            QStringLiteral("入库日期=2024-05-01"),
            QStringLiteral("出库日期=2024年5月6日"),
            QStringLiteral("CD单号=CD88"),
            QStringLiteral("商品名称= 螺丝 "),
            QStringLiteral("商品规格= M6 "),
            QStringLiteral("商品单位=盒"),
            QStringLiteral("商品数量=") + quantity,
            QStringLiteral("采购单价= 2 "),
            QStringLiteral("销售单价=3"),
            QStringLiteral("采购金额=") + amountTexts.at(0),
            QStringLiteral("销售金额=") + amountTexts.at(1),
            QStringLiteral("备注= 备注 "),
            QStringLiteral("审批签名=未审批"),
            QStringLiteral("收款日期=2024年6月1日"),
            QStringLiteral("变更日期=2024-05-01")};
}

// Every row of both tables, of the issue record and of the trail, for comparing a store before
// and after.
QStringList everything(PurchasingFixture &fixture)
{
    // The rows are collected table by table in ID order, each line joined with ';'. Two snapshots
    // are therefore equal only when the same rows hold the same values in the same order.
    QStringList all;
    for (LedgerTable table : {pending, approved}) {
        for (qint64 id : ids(fixture, table))
            all << fixture.storedLine(table, id).join(u';');
    }
    // Each trail row is appended together with its changes text, so a run that adds or alters
    // trail fields also breaks the equality.
    for (const AuditRecord &record : trailRows(fixture.data.shared))
        all << trailRowText(record) + u'|' + record.changes;
    return all + issueNumbers(fixture);
}

} // namespace

void ApprovalRunTest::singleApprovalAndReversal()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    // An earlier approved line, so a moved line's new ID differs from its pending one.
    fixture.insertLine(approved,
                       {QStringLiteral("审批签名=已审批"), QStringLiteral("CD编号=CD000007")});
    fixture.insert(LedgerTable::IssueNumbers, {QStringLiteral("CD编号")},
                   {QStringLiteral("CD000007")});
    const qint64 first = fixture.insertLine(pending, pendingLine(QStringLiteral("螺丝"), {}));
    const qint64 second = fixture.insertLine(pending, pendingLine(QStringLiteral("垫片"), {}));
    fixture.insertLine(pending, pendingLine(QStringLiteral("螺母"), {}));
    // With CD000007 already recorded, the next issue number peeked is CD000008.
    QCOMPARE(upcomingIssueNumber(fixture.data.shared), QStringLiteral("CD000008"));

    SplitStore splits;
    // The sale price " 3 " is padded, and the expected columns show it trimmed to 3.
    RunResult result =
        approveLine(fixture.data.shared, splits, gridLine(first, QStringLiteral(" 3 ")), boxes());
    QCOMPARE(result.outcome, RunOutcome::Done);
    QCOMPARE(result.issueNumber, QStringLiteral("CD000008"));
    QCOMPARE(result.linesWritten, 1);
    QCOMPARE(result.linesMoved, 1);
    // Only the approved line leaves the pending table; the third line keeps the ID second + 1.
    QCOMPARE(ids(fixture, pending), (QList<qint64>{second, second + 1}));
    // The moved line takes the next approved ID, 2, after the existing 1, instead of keeping its
    // pending ID.
    QCOMPARE(ids(fixture, approved), (QList<qint64>{1, 2}));
    // The single approval trims the amounts but keeps the goods specification as typed.
    QCOMPARE(fixture.storedLine(approved, 2),
             approvedColumns(QStringLiteral("螺丝"), QStringLiteral(" M6 "),
                             QStringLiteral("14.00|21.00"), QStringLiteral("CD000008")));
    QCOMPARE(issueNumbers(fixture),
             (QStringList{QStringLiteral("CD000007"), QStringLiteral("CD000008")}));

    // A second single approval takes the following number.
    result =
        approveLine(fixture.data.shared, splits, gridLine(second, QStringLiteral("3")), boxes());
    QCOMPARE(result.issueNumber, QStringLiteral("CD000009"));
    QCOMPARE(issueNumbers(fixture).last(), QStringLiteral("CD000009"));
    // Each approval consumed one number, so after CD000009 the peek gives CD000010.
    QCOMPARE(upcomingIssueNumber(fixture.data.shared), QStringLiteral("CD000010"));

    // The reversal writes the cells as they stand, keeps the stored quantity and clears the
    // approval fields; the line comes back with a new ID and its dates as date text.
    result = reverseLine(fixture.data.shared, gridLine(2, QStringLiteral("3")), boxes());
    QCOMPARE(result.outcome, RunOutcome::Done);
    QCOMPARE(result.linesMoved, 1);
    QCOMPARE(ids(fixture, approved), (QList<qint64>{1, 3}));
    const qint64 back = ids(fixture, pending).last();
    // The reversed line gets a new pending ID, second + 2, past the third line's second + 1.
    QCOMPARE(back, second + 2);
    // The quantity is 7, the value stored at approval, not the grid's " 7 ". The amounts come back
    // exactly as the grid holds them, spaces included.
    QCOMPARE(fixture.storedLine(pending, back),
             reversedColumns(QStringLiteral("7"), QStringLiteral(" 14.00 | 21.00 ")));
    // The reversal leaves the issue record alone: CD000007, 08 and 09 all remain.
    QCOMPARE(issueNumbers(fixture).size(), 3);
}

void ApprovalRunTest::batchApprovalAndReversal()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    // A fresh store, so the batch's issue number is the first one, CD000001.
    const qint64 a = fixture.insertLine(pending, pendingLine(QStringLiteral("螺丝"), {}));
    const qint64 b = fixture.insertLine(pending, pendingLine(QStringLiteral("垫片"), {}));
    const qint64 c = fixture.insertLine(pending, pendingLine(QStringLiteral("螺母"), {}));

    SplitStore splits;
    // The middle row lacks a sale price and stays pending; a row no longer pending is passed by.
    const QList<PurchaseLine> grid = {
        gridLine(a, QStringLiteral("3")), gridLine(b, QStringLiteral("  ")),
        gridLine(c, QStringLiteral("3 ")), gridLine(99, QStringLiteral("3"))};
    RunResult result = approveLines(fixture.data.shared, splits, grid, boxes());
    QCOMPARE(result.outcome, RunOutcome::Done);
    QCOMPARE(result.issueNumber, QStringLiteral("CD000001"));
    QCOMPARE(result.linesWritten, 2);
    // Only b stays pending, because its sale price cell holds nothing but spaces.
    QCOMPARE(ids(fixture, pending), QList<qint64>{b});
    QCOMPARE(ids(fixture, approved), (QList<qint64>{1, 2}));
    // The batch trims the goods specification and leaves the amounts as they stand.
    const QStringList expected =
        approvedColumns(QStringLiteral("螺丝"), QStringLiteral("M6"),
                        QStringLiteral(" 14.00 | 21.00 "), QStringLiteral("CD000001"));
    QCOMPARE(fixture.storedLine(approved, 1), expected);
    // Both approved rows hold the grid's goods name 螺丝, since every gridLine carries it, so the
    // two lines compare equal to the same expectation.
    QCOMPARE(fixture.storedLine(approved, 2), expected);

    // A batch without a single sale price approves nothing yet records its number.
    result = approveLines(fixture.data.shared, splits, {gridLine(b, {})}, boxes());
    QCOMPARE(result.outcome, RunOutcome::Done);
    QCOMPARE(result.linesWritten, 0);
    QCOMPARE(issueNumbers(fixture),
             (QStringList{QStringLiteral("CD000001"), QStringLiteral("CD000002")}));

    // The batch reversal writes the quantity too.
    PurchaseLine first = gridLine(1, QStringLiteral("3"));
    first.quantity = QStringLiteral("6");
    result = reverseLines(fixture.data.shared, {first, gridLine(2, QStringLiteral("3"))}, boxes());
    QCOMPARE(result.outcome, RunOutcome::Done);
    QCOMPARE(result.linesMoved, 2);
    QVERIFY(ids(fixture, approved).isEmpty());
    QCOMPARE(ids(fixture, pending), (QList<qint64>{b, c + 1, c + 2}));
    QCOMPARE(fixture.storedLine(pending, c + 1),
             reversedColumns(QStringLiteral("6"), QStringLiteral(" 14.00 | 21.00 ")));
    // The quantity " 7 " stays padded because the batch reversal writes it as the grid holds it.
    QCOMPARE(fixture.storedLine(pending, c + 2),
             reversedColumns(QStringLiteral(" 7 "), QStringLiteral(" 14.00 | 21.00 ")));
}

void ApprovalRunTest::refusals()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    const qint64 line = fixture.insertLine(pending, pendingLine(QStringLiteral("螺丝"), {}));
    // A snapshot taken before any run; every refusal below must leave the store equal to it.
    const QStringList before = everything(fixture);
    SplitStore splits;
    Database &database = fixture.data.shared;

    // A sale price of only a space counts as missing.
    RunResult result = approveLine(database, splits, gridLine(line, QStringLiteral(" ")), boxes());
    QCOMPARE(result.outcome, RunOutcome::SalePriceMissing);
    QCOMPARE(refusalMessage(result.outcome), QStringLiteral("审核失败，因为：销售单价未输入？"));
    // line + 1 matches no stored line, so the single approval refuses it.
    QCOMPARE(
        approveLine(database, splits, gridLine(line + 1, QStringLiteral("3")), boxes()).outcome,
        RunOutcome::LineMissing);
    // The grid row with ID 0 refuses the whole batch, even though the first row is valid: nothing
    // is written.
    result = approveLines(database, splits,
                          {gridLine(line, QStringLiteral("3")), gridLine(0, QStringLiteral("3"))},
                          boxes());
    QCOMPARE(result.outcome, RunOutcome::IdMissing);
    QCOMPARE(refusalMessage(result.outcome), QStringLiteral("没有找到审批CD编号"));
    // A reversal looks for the line in the approved table, so a line that is still pending is
    // refused as missing.
    QCOMPARE(reverseLine(database, gridLine(line, QStringLiteral("3")), boxes()).outcome,
             RunOutcome::LineMissing);
    QCOMPARE(everything(fixture), before);
    // Refused runs take no issue number; the next one is still the first.
    QCOMPARE(upcomingIssueNumber(database), QStringLiteral("CD000001"));
}

// A line's move starts from the state it is stored in, whatever table it sits in: a line
// marked approved is not approved again, nor is a line no longer marked approved reversed.
// Such a line is refused like one that is gone; the run's move still takes it along.
void ApprovalRunTest::linesTheMoveDoesNotApplyToAreRefused()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    Database &database = fixture.data.shared;
    // A line sitting in the pending table but already marked approved, standing in for an older
    // program's leftover.
    QStringList approvedLeftover = pendingLine(u"甲"_s, u"3"_s);
    approvedLeftover.replaceInStrings(u"审批签名=未审批"_s, u"审批签名=已审批"_s);
    const qint64 leftover = fixture.insertLine(pending, approvedLeftover);
    const qint64 line = fixture.insertLine(pending, pendingLine(u"乙"_s, u"3"_s));
    const QStringList before = everything(fixture);
    SplitStore splits;

    // Approving the leftover directly is refused as a missing line and leaves the store unchanged.
    QCOMPARE(approveLine(database, splits, gridLine(leftover, u"3"_s), boxes()).outcome,
             RunOutcome::LineMissing);
    QCOMPARE(everything(fixture), before);

    const RunResult batch = approveLines(
        database, splits, {gridLine(leftover, u"3"_s), gridLine(line, u"3"_s)}, boxes());
    QCOMPARE(batch.outcome, RunOutcome::Done);
    QCOMPARE(batch.linesWritten, 1);
    // The batch writes only the really pending line, but its move carries both lines into the
    // approved table.
    QCOMPARE(batch.linesMoved, 2);
    // The leftover keeps what it held: the grid's cells were not written into it.
    QCOMPARE(fixture.rows(approved, {u"商品名称"_s, u"变更资产"_s}),
             (QStringList{u"甲|"_s, u"螺丝|固定资产"_s}));

    // An approved-table line no longer marked approved is not reversed.
    QVERIFY(database.execute(
        u"UPDATE %1 SET %2 = ?"_s.arg(SqlDialect::quoted(tableName(approved)),
                                      SqlDialect::quoted(lineColumnName(LineColumn::Approval))),
        {u"作废"_s}));
    const QStringList approvedBefore = everything(fixture);
    QCOMPARE(reverseLine(database, gridLine(1, u"3"_s), boxes()).outcome, RunOutcome::LineMissing);
    QCOMPARE(
        reverseLines(database, {gridLine(1, u"3"_s), gridLine(2, u"3"_s)}, boxes()).linesWritten,
        0);
    // Equality with the snapshot shows that the batch neither moved these lines nor wrote a trail
    // row for the run.
    QCOMPARE(everything(fixture), approvedBefore);
}

void ApprovalRunTest::leftoverLinesMoveWithTheirDates()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    // Lines left in the wrong table by an older version of the program: each run's move takes
    // them along, converting the dates between date text and dates, times of day included.
    fixture.insertLine(pending, {QStringLiteral("审批签名=已审批"), QStringLiteral("商品名称=甲"),
                                 QStringLiteral("出库日期=2024年5月6日8时30分"),
                                 QStringLiteral("收款日期=2024年5月7日")});
    fixture.insertLine(approved, {QStringLiteral("审批签名=未审批"), QStringLiteral("商品名称=乙"),
                                  QStringLiteral("出库日期=2024-05-06 08:30:05"),
                                  QStringLiteral("收款日期=2024-05-07 00:00:00")});
    SplitStore splits;
    // The empty grids make each run only move: the approval carries 甲 to the approved table, and
    // the reversal carries 乙 to the pending table.
    QCOMPARE(approveLines(fixture.data.shared, splits, {}, boxes()).linesMoved, 1);
    QCOMPARE(reverseLines(fixture.data.shared, {}, boxes()).linesMoved, 1);

    // Queries the approved table directly to read the raw stored values, bypassing the fixture's
    // formatting.
    QSqlQuery query(fixture.data.shared.connection());
    QVERIFY(query.exec(QStringLiteral("SELECT \"出库日期\", \"收款日期\" FROM \"采购出入库的副本\" "
                                      "WHERE \"商品名称\" = '甲'")));
    QVERIFY(query.next());
    // dateFromStored parses the moved value, so the check holds whichever way the backend keeps
    // dates.
    QCOMPARE(SqlDialect::dateFromStored(query.value(0)),
             QDateTime(QDate(2024, 5, 6), QTime(8, 30)));
    QCOMPARE(SqlDialect::dateFromStored(query.value(1)), QDateTime(QDate(2024, 5, 7), QTime(0, 0)));
    // In the pending text form, the seconds appear (5秒) when present, while a midnight date gains
    // no time part.
    QCOMPARE(fixture.rows(pending, {QStringLiteral("商品名称"), QStringLiteral("出库日期"),
                                    QStringLiteral("收款日期")}),
             QStringList{QStringLiteral("乙|2024年5月6日8时30分5秒|2024年5月7日")});
    QCOMPARE(fixture.rows(approved, {QStringLiteral("商品名称")}),
             QStringList{QStringLiteral("甲")});
}

// The move writes a date column's value as the store keeps dates: a value already in that form
// as it is, any other as the program reads it (a date alone gains its time of day, a text that
// is no date is dropped), no value as none.
void ApprovalRunTest::movedDatesTakeTheStoredForm_data()
{
    // stored is the raw 入库日期 text the line holds; moved is what the approved table holds after the
    // move, where a null QString means NULL.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("moved");

    QTest::newRow("stored form") << u"2024-05-01 08:30:05"_s << u"2024-05-01 08:30:05"_s;
    QTest::newRow("date alone") << u"2024-05-01"_s << u"2024-05-01 00:00:00"_s;
    QTest::newRow("no date") << u"五月初"_s << QString();
    // A null QString inserts no value at all, unlike the empty text after 入库日期=.
    QTest::newRow("no value") << QString() << QString();
}

void ApprovalRunTest::movedDatesTakeTheStoredForm()
{
    QFETCH(QString, stored);
    QFETCH(QString, moved);

    // SQLite keeps a date column's text as written, so a line of an older version can hold any.
    PurchasingFixture fixture(Backend::Sqlite);
    fixture.insertLine(pending, {u"审批签名=已审批"_s, u"商品名称=甲"_s, u"入库日期="_s + stored,
                                 u"变更日期=2024-05-02 00:00:00"_s});
    SplitStore splits;
    // The line is marked approved while sitting in the pending table, so the move of a run with an
    // empty grid carries it over.
    QCOMPARE(approveLines(fixture.data.shared, splits, {}, boxes()).linesMoved, 1);
    QSqlQuery query(fixture.data.shared.connection());
    QVERIFY(query.exec(u"SELECT \"入库日期\", \"变更日期\" FROM \"采购出入库的副本\""_s));
    QVERIFY(query.next());
    // Compares nullness separately, since toString() on NULL and on empty text both give an empty
    // string.
    QCOMPARE(query.value(0).isNull(), moved.isNull());
    QCOMPARE(query.value(0).toString(), moved);
    // 变更日期 is already in stored form and passes through unchanged, as the first data row also
    // shows.
    QCOMPARE(query.value(1).toString(), u"2024-05-02 00:00:00"_s);
}

// Whatever happened between the quantity change and the approval, the approved quantity and
// the quantities written back make the quantity stored before the change (10).
void ApprovalRunTest::splitLinesAreReinserted_data()
{
    // Each row tests that approved quantity plus written-back quantities equals 10. For example,
    // typing 7 then 6.5 records losses of 3 and 0.5, and 6.5 + 3 + 0.5 = 10. Amounts are quantity
    // times the prices 2 and 3: 3 gives 6.00 and 9.00.
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QStringList>("changes"); // the quantities typed one after the other
    QTest::addColumn<QString>("approvedQuantity");
    QTest::addColumn<bool>("approvedInThisRun");
    QTest::addColumn<QStringList>("addedLines"); // "quantity|purchase amount|sale amount"
    for (const auto &[name, backend] : backends()) {
        // The init-captures copy the structured bindings into the lambda. Each row name is
        // prefixed with the backend name so the rows stay distinct.
        const auto row = [&, name = name, backend = backend](const char *label) -> QTestData & {
            return QTest::newRow((name + ' ' + label).constData()) << backend;
        };
        row("two reductions, each written back")
            << QStringList{u"7"_s, u"6.5"_s} << u"6.5"_s << true
            << QStringList{u"3|6.00|9.00"_s, u"0.5|1.00|1.50"_s};
        row("grid shows the stored quantity again (window reopened)")
            << QStringList{u"7"_s} << u"10"_s << true << QStringList{};
        row("raised again after the reduction")
            << QStringList{u"7"_s} << u"9"_s << true << QStringList{u"1|2.00|3.00"_s};
        row("another line approved: the reduction waits")
            << QStringList{u"7"_s} << u"7"_s << false << QStringList{};
    }
}

void ApprovalRunTest::splitLinesAreReinserted()
{
    QFETCH(Backend, backend);
    QFETCH(QStringList, changes);
    QFETCH(QString, approvedQuantity);
    QFETCH(bool, approvedInThisRun);
    QFETCH(QStringList, addedLines);
    PurchasingFixture fixture(backend);
    // Set before the run, so both expected trail rows name 审批员 as the operator.
    fixture.data.shared.setOperator(u"审批员"_s);
    const qint64 line = fixture.insertLine(pending, pendingLine(u"螺丝"_s, u"3"_s));
    const qint64 other = fixture.insertLine(pending, pendingLine(u"垫片"_s, u"3"_s));
    SplitStore splits;
    // The quantity the grid showed before each change, starting at the stored 10. Each change
    // records the difference from it; 10 to 7 gives 3.
    QString shown = u"10"_s;
    for (const QString &typed : changes) {
        PurchaseLine lowered;
        lowered.id = line;
        lowered.site = u"一号库"_s;
        lowered.stockInDate = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
        lowered.goodsName = u"螺丝"_s;
        lowered.specification = u"M6"_s;
        lowered.quantity = typed;
        lowered.purchasePrice = u"2"_s;
        lowered.salePrice = u"3"_s;
        lowered.remark = u"补"_s;
        lowered.deliveryNumber = u"CD88"_s;
        lowered.unit = u"盒"_s;
        // record must accept every change, or the expected split lines would not follow.
        QVERIFY(splits.record(lowered, missingQuantity(shown, typed)));
        shown = typed;
    }
    PurchaseLine approvedLine = gridLine(approvedInThisRun ? line : other, u"3"_s);
    // When the reduced line is not the one approved, other is approved at its full stored quantity
    // of 10.
    approvedLine.quantity = approvedInThisRun ? approvedQuantity : u"10"_s;

    const RunResult result = approveLine(fixture.data.shared, splits, approvedLine, boxes());

    QCOMPARE(result.outcome, RunOutcome::Done);
    QCOMPARE(result.splitLinesAdded, addedLines.size());
    QStringList added;
    QList<qint64> addedIds;
    // Skips the line that stays pending, so only lines written back by the run are collected, in
    // ID order.
    for (qint64 id : ids(fixture, pending)) {
        if (id == (approvedInThisRun ? other : line))
            continue;
        addedIds << id;
        const QStringList stored = fixture.storedLine(pending, id);
        // Each written-back line takes its site and delivery number from the entry, is pending,
        // and carries the boxes' change date, 2024-05-03.
        QVERIFY(stored.contains(u"仓库名称=一号库"_s) && stored.contains(u"CD单号=CD88"_s) &&
                stored.contains(u"审批签名=未审批"_s) && stored.contains(u"变更日期=2024-05-03"_s));
        const auto value = [&stored](const QString &column) {
            // Takes the first cell containing "column=" and returns the text after the first '=';
            // a missing column gives an empty string.
            return stored.filter(column + u'=').value(0).section(u'=', 1);
        };
        added << value(u"商品数量"_s) + u'|' + value(u"采购金额"_s) + u'|' + value(u"销售金额"_s);
    }
    QCOMPARE(added, addedLines);
    // The lines written back are one row of the trail, before the approval's.
    const QList<AuditRecord> trail = trailRows(fixture.data.shared);
    // One row for the approval, plus one row before it when lines were written back.
    QCOMPARE(trail.size(), addedLines.isEmpty() ? 1 : 2);
    if (!addedLines.isEmpty()) {
        QCOMPARE(trailRowText(trail.first()),
                 expectedTrailRow(u"审批员"_s, AuditAction::Split, tableName(pending),
                                  idRangesText(addedIds), u"CD000001"_s, u"一号库"_s,
                                  addedLines.size()));
        // The split row names its lines, issue number, site and count, but carries no field
        // changes.
        QCOMPARE(trailFieldTexts(trail.first()), QStringList());
    }
    QCOMPARE(trail.last().action, auditActionText(AuditAction::Approval));
    // The rows of the approved line are settled; a line not yet approved keeps its rows.
    QCOMPARE(splits.usedRowCount(), approvedInThisRun ? 0 : int(changes.size()));
    QCOMPARE(splits.isReinsertionDue(), !approvedInThisRun);
}

void ApprovalRunTest::failureLeavesEverythingAsItWas_data()
{
    QTest::addColumn<Backend>("backend");
    // statement and table name the step the fixture makes fail; approve chooses between an
    // approval run and a reversal run.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("approve");
    const QString pendingTable = tableName(pending);
    const QString approvedTable = tableName(approved);
    // The trail table's stored name, so a trail insert can be refused like any other table.
    const QString trail = auditTable().stored().name();
    for (const auto &[name, backend] : backends()) {
        const auto row = [&, name = name, backend = backend](const char *step) -> QTestData & {
            return QTest::newRow((name + ' ' + step).constData()) << backend;
        };
        // Each row fails one step that a run takes, from writing split lines back through to
        // writing its trail row.
        row("approval: split line") << u"INSERT"_s << pendingTable << true;
        row("approval: line write") << u"UPDATE"_s << pendingTable << true;
        row("approval: issue record")
            << u"INSERT"_s << tableName(LedgerTable::IssueNumbers) << true;
        row("approval: move in") << u"INSERT"_s << approvedTable << true;
        row("approval: move out") << u"DELETE"_s << pendingTable << true;
        row("approval: trail") << u"INSERT"_s << trail << true;
        row("reversal: line write") << u"UPDATE"_s << approvedTable << false;
        row("reversal: move in") << u"INSERT"_s << pendingTable << false;
        row("reversal: move out") << u"DELETE"_s << approvedTable << false;
        row("reversal: trail") << u"INSERT"_s << trail << false;
    }
}

void ApprovalRunTest::failureLeavesEverythingAsItWas()
{
    QFETCH(Backend, backend);
    QFETCH(QString, statement);
    QFETCH(QString, table);
    QFETCH(bool, approve);
    PurchasingFixture fixture(backend);
    const qint64 a = fixture.insertLine(pending, pendingLine(QStringLiteral("螺丝"), {}));
    const qint64 b = fixture.insertLine(pending, pendingLine(QStringLiteral("垫片"), {}));
    SplitStore splits;
    const QList<PurchaseLine> grid = {gridLine(a, QStringLiteral("3")),
                                      gridLine(b, QStringLiteral("3"))};
    if (!approve)
        QCOMPARE(approveLines(fixture.data.shared, splits, grid, boxes()).outcome,
                 RunOutcome::Done);
    // A recorded reduction of 3 for line a, so an approval run has a split line to insert and the
    // "split line" step is reached.
    PurchaseLine lowered;
    lowered.site = QStringLiteral("一号库");
    lowered.id = a; // lowered from 10 to the grid's 7
    QVERIFY(splits.record(lowered, 3));
    // Taken after the setup, so only the failing run is measured against it.
    const QStringList before = everything(fixture);

    // Makes the named statement on the named table fail; the run's error must carry the fixture's
    // text, as checked below.
    fixture.refuse(statement, table);
    const RunResult result =
        approve ? approveLines(fixture.data.shared, splits, grid, boxes())
                : reverseLines(fixture.data.shared,
                               {gridLine(1, QStringLiteral("3")), gridLine(2, QStringLiteral("3"))},
                               boxes());
    QCOMPARE(result.outcome, RunOutcome::Failed);
    QVERIFY2(result.error.contains(QStringLiteral("refused by the test")),
             qPrintable(result.error));
    // The whole run is undone: lines, issue record and trail are all as before, and no number is
    // consumed.
    QCOMPARE(everything(fixture), before);
    QCOMPARE(splits.usedRowCount(), 1);
    // The split store still holds its row and still has a write-back due, so a later successful
    // run can write it back.
    QVERIFY(splits.isReinsertionDue());
}

void ApprovalRunTest::concurrentApprovals()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    constexpr int rounds = 40;
    for (int i = 0; i < 2 * rounds; ++i)
        fixture.insertLine(pending, pendingLine(QString::number(i), {}));

    // Two workstations, each approving its own lines one at a time, at the same moment.
    QStringList failures[2];
    QList<QThread *> threads;
    for (int worker = 0; worker < 2; ++worker) {
        // Each thread opens its own connection and its own SplitStore, so only the database is
        // shared between the workers.
        threads << QThread::create([&, worker] {
            auto database = fixture.store.connect();
            SplitStore splits;
            for (int round = 0; round < rounds; ++round) {
                // Worker 0 takes the odd IDs and worker 1 the even ones (round 0 gives 1 and 2),
                // so no line is approved twice.
                const qint64 id = 1 + 2 * round + worker;
                // The goods name the line was entered with, so every line stays told apart.
                PurchaseLine line = gridLine(id, QStringLiteral("3"));
                line.goodsName = QString::number(id - 1);
                RunResult result;
                // SQLite answers "busy" when the other writer holds the file; try again as a
                // workstation would.
                for (int attempt = 0; attempt < 200; ++attempt) {
                    result = approveLine(*database, splits, line, boxes());
                    if (result.outcome != RunOutcome::Failed)
                        break;
                    QThread::msleep(5);
                }
                if (result.outcome != RunOutcome::Done)
                    failures[worker] << result.error;
            }
            // The connection is closed in the thread that used it, before the thread ends.
            database->close();
        });
        threads.last()->start();
    }
    // QThread::create returns a thread nobody owns, so each one is joined and then deleted here.
    for (QThread *thread : std::as_const(threads)) {
        thread->wait();
        delete thread;
    }
    QCOMPARE(failures[0], QStringList());
    QCOMPARE(failures[1], QStringList());
    QVERIFY(ids(fixture, pending).isEmpty());
    const QStringList goods = fixture.rows(approved, {QStringLiteral("商品名称")});
    // 80 distinct goods names show that every line arrived once, with nothing lost or doubled.
    QCOMPARE(QSet<QString>(goods.cbegin(), goods.cend()).size(), 2 * rounds);
    QCOMPARE(goods.size(), 2 * rounds);
    const QStringList numbers = issueNumbers(fixture);
    QCOMPARE(numbers.size(), 2 * rounds);
    // Each approval took its own number, so there are 80 distinct issue numbers.
    QCOMPARE(QSet<QString>(numbers.cbegin(), numbers.cend()).size(), 2 * rounds);
    // With 40 rounds the last number is CD0000 + "80". This expectation holds only while 2 *
    // rounds has two digits.
    QCOMPARE(numbers.last(), QStringLiteral("CD0000") + QString::number(2 * rounds));
}

// Each run, single or batch, writes one row into the trail with its transaction: the lines' new
// IDs in the table they came to, the issue number, the site, how many moved, and as fields the old
// and new IDs, the states the run changed and the issue numbers a reversal cleared. Where the
// lines differ (two sites, two issue numbers, two asset classes) the row names none, or them all.
void ApprovalRunTest::runWritesOneTrailRow_data()
{
    QTest::addColumn<Backend>("backend");
    // Batch approvals before the run, of the pending lines 1 to 3 (lines 1 and 2 of 一号库, 3 of
    // 二号库): the first as fixed assets, the next as consumables.
    QTest::addColumn<QList<QList<qint64>>>("earlierApprovals");
    QTest::addColumn<bool>("approve");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QList<qint64>>("grid");
    QTest::addColumn<QString>("expectedRow");
    QTest::addColumn<QStringList>("expectedFields");
    const QString pendingTable = tableName(pending);
    const QString approvedTable = tableName(approved);
    // Each field reads column|old|new, where an empty side means no value.
    const QStringList approvalStates = {u"审批签名|未审批|已审批"_s, u"变更资产||固定资产"_s,
                                        u"回款情况||未收款"_s};
    const auto expected = [](AuditAction action, const QString &table, const QString &ids,
                             const QString &issueNumber, const QString &site, int count) {
        return expectedTrailRow(u"审批员"_s, action, table, ids, issueNumber, site, count);
    };
    for (const auto &[name, backend] : backends()) {
        const auto row = [&, name = name, backend = backend](const char *kind) -> QTestData & {
            return QTest::newRow((name + ' ' + kind).constData()) << backend;
        };
        row("single approval") << QList<QList<qint64>>{} << true << false << QList<qint64>{2}
                               << expected(AuditAction::Approval, approvedTable, u"1"_s,
                                           u"CD000001"_s, u"一号库"_s, 1)
                               << QStringList{u"ID|2|1"_s} + approvalStates;
        // The three lines span two sites, so the row names no site.
        row("batch approval over two sites")
            << QList<QList<qint64>>{} << true << true << QList<qint64>{1, 2, 3}
            << expected(AuditAction::Approval, approvedTable, u"1-3"_s, u"CD000001"_s, {}, 3)
            << QStringList{u"ID|1-3|1-3"_s} + approvalStates;
        row("single reversal") << QList<QList<qint64>>{{1, 2, 3}} << false << false
                               << QList<qint64>{2}
                               << expected(AuditAction::Reversal, pendingTable, u"4"_s,
                                           u"CD000001"_s, u"一号库"_s, 1)
                               << QStringList{u"ID|2|4"_s, u"审批签名|已审批|未审批"_s,
                                              u"变更资产|固定资产|"_s, u"回款情况|未收款|"_s,
                                              u"CD编号|CD000001|"_s};
        row("batch reversal of two approvals")
            << QList<QList<qint64>>{{1}, {2, 3}} << false << true << QList<qint64>{1, 2, 3}
            << expected(AuditAction::Reversal, pendingTable, u"4-6"_s, {}, {}, 3)
            << QStringList{u"ID|1-3|4-6"_s, u"审批签名|已审批|未审批"_s,
                           u"变更资产|固定资产/耗材资产|"_s, u"回款情况|未收款|"_s,
                           u"CD编号|CD000001/CD000002|"_s};
    }
}

void ApprovalRunTest::runWritesOneTrailRow()
{
    QFETCH(Backend, backend);
    QFETCH(QList<QList<qint64>>, earlierApprovals);
    QFETCH(bool, approve);
    QFETCH(bool, batch);
    QFETCH(QList<qint64>, grid);
    QFETCH(QString, expectedRow);
    QFETCH(QStringList, expectedFields);
    PurchasingFixture fixture(backend);
    Database &database = fixture.data.shared;
    fixture.insertLine(pending, pendingLine(u"螺丝"_s, u"3"_s));
    fixture.insertLine(pending, pendingLine(u"垫片"_s, u"3"_s));
    // The third line is moved to 二号库, giving the batch runs two sites.
    fixture.insertLine(pending, pendingLine(u"螺母"_s, u"3"_s)
                                    .replaceInStrings(u"仓库名称=一号库"_s, u"仓库名称=二号库"_s));
    SplitStore splits;
    ApprovalBoxes runBoxes = boxes();
    // The first earlier batch uses fixedAsset = true; every later batch uses false.
    for (const QList<qint64> &lines : std::as_const(earlierApprovals)) {
        QList<PurchaseLine> cells;
        for (qint64 id : lines)
            cells << gridLine(id, u"3"_s);
        QCOMPARE(approveLines(database, splits, cells, runBoxes).outcome, RunOutcome::Done);
        runBoxes.fixedAsset = false;
    }
    // Counts the rows the earlier approvals wrote, so only the tested run's single row is checked.
    const qsizetype earlierRows = trailRows(database).size();
    database.setOperator(u"审批员"_s);

    QList<PurchaseLine> cells;
    for (qint64 id : std::as_const(grid))
        cells << gridLine(id, u"3"_s);
    RunResult result;
    if (approve) {
        // The single variants take the first grid row, since the data gives them exactly one.
        result = batch ? approveLines(database, splits, cells, boxes())
                       : approveLine(database, splits, cells.constFirst(), boxes());
    } else {
        result = batch ? reverseLines(database, cells, boxes())
                       : reverseLine(database, cells.constFirst(), boxes());
    }
    QCOMPARE(result.outcome, RunOutcome::Done);

    const QList<AuditRecord> trail = trailRows(database);
    QCOMPARE(trail.size(), earlierRows + 1);
    QCOMPARE(trailRowText(trail.last()), expectedRow);
    QCOMPARE(trailFieldTexts(trail.last()), expectedFields);
}

QTEST_MAIN(ApprovalRunTest)
#include "tst_approval_run.moc"
