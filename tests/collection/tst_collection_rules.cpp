/*
 * Checks the rules behind the collection and living-expense windows without showing any window. It
 * covers how approved lines group into collection batches and how remaining days and amounts
 * become text. It also covers how expenses are stored, searched, corrected and deleted with one
 * trail row each, how CashFlowLink reaches a cash-flow window, and where the print title comes
 * from. The helpers at the top build fixture rows and flatten a batch into one '|'-joined text.
 * The trail tests pair each ExpenseEdit with the outcome and trail lines it must give.
 */
#include "collection/cash_flow_link.h"
#include "collection/collection_batches.h"
#include "collection/expense_store.h"
#include "data/text_forms.h"
#include "purchasing_fixture.h"
#include "trail_rows.h"

#include <QTest>
#include <functional>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

const LedgerTable approved = LedgerTable::ApprovedLines;

// An approved line from "column=text" pairs, on top of what an approval leaves.
qint64 line(PurchasingFixture &fixture, const QStringList &pairs)
{
    // A pair that sets the approval column counts as given, so a test can store an unapproved
    // line. Otherwise the approved state is put in front of the other pairs.
    const bool stateGiven = !pairs.filter(u"审批签名="_s).isEmpty();
    return fixture.insertLine(approved,
                              stateGiven ? pairs : QStringList{u"审批签名=已审批"_s} + pairs);
}

void site(PurchasingFixture &fixture, const QString &name)
{
    fixture.insert(LedgerTable::Sites, {u"仓库名称B"_s}, {name});
}

QString shown(const CollectionBatch &batch)
{
    // Builds one text per batch in the column order of the expected rows: site, payment number,
    // both dates, sales, purchases, consumables with their paid mark, and fixed assets with
    // theirs.
    return QStringList{batch.site,
                       batch.paymentRemark,
                       batchDateText(batch.issueDate),
                       batchDateText(batch.paymentDate),
                       plainNumberText(batch.sales),
                       plainNumberText(batch.purchases),
                       plainNumberText(batch.consumables),
                       paidMark(batch.consumablesPaid),
                       plainNumberText(batch.fixedAssets),
                       paidMark(batch.fixedAssetsPaid)}
        .join(u'|');
}

// The cash-flow window as the living expenses see it.
class RecordingCashFlow : public QObject, public CashFlowRecompute {
public:
    // Counts calls instead of recomputing, so a test sees how often the link reached it.
    void recomputeAfterExpenses() override { ++recomputed; }
    int recomputed = 0;
};

// A change to the living expenses, made on the fixture's connection, and what it came to.
using ExpenseEdit = std::function<ExpenseChange(Database &)>;

// The amount keeps its leading space, because the store is expected to keep texts as typed.
// expenseTrail stores a row built from this expense first, which becomes id 1.
const Expense lunch{0, QDate(2026, 5, 1).startOfDay(), u"伙食费"_s, u" 12.345"_s, u"备"_s};

// The new row gets id 2 because the lunch row is already stored. Its null remark does not appear
// in the expected trail row.
ExpenseChange addedFuel(Database &database)
{
    qint64 id = 0;
    QString error;
    // Stored at midnight of its day.
    return addExpense(
        database,
        {0, QDateTime(QDate(2026, 5, 2), QTime(10, 30)), u"车辆加油"_s, u"300"_s, QString()}, &id,
        &error);
}

ExpenseChange correctedLunch(Database &database)
{
    // Only the amount and the remark change, so the expected trail row lists just those two
    // columns.
    Expense corrected = lunch;
    corrected.amount = u"15"_s;
    corrected.remark = u"午饭\n两份"_s;
    QString error;
    return correctExpense(database, 1, corrected, &error);
}

ExpenseChange deletedLunch(Database &database)
{
    QString error;
    return deleteExpense(database, 1, &error);
}

QString expenseLine(AuditAction action, const QString &id, const AuditFields &fields)
{
    // Every expected trail row names the operator that expenseTrail sets and the living-expense
    // table.
    return trailLine(action, u"出纳"_s, u"生活开支明细"_s, id, QString(), 1, fields);
}

} // namespace

// QTest data columns and QFETCH go through QVariant, which accepts only declared metatypes.
Q_DECLARE_METATYPE(ExpenseEdit)

class CollectionRulesTest : public QObject {
    Q_OBJECT

private slots:
    void batchesOfRegisteredSites_data() { addBackendRows(); }
    void batchesOfRegisteredSites();
    void aReadFailureIsSaid();
    void remainingDays_data();
    void remainingDays();
    void expensesStoredByIdAndSearched_data() { addBackendRows(); }
    void expensesStoredByIdAndSearched();
    void expenseTrail_data();
    void expenseTrail();
    void expenseTexts_data();
    void expenseTexts();
    void cashFlowLinkReachesOnlyAnOpenWindow();
    void printTitleFromTheHeaderRow();
};

void CollectionRulesTest::batchesOfRegisteredSites()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    // An empty name in the middle of the sites passes over, it does not end the list.
    site(fixture, u"甲"_s);
    site(fixture, QString());
    site(fixture, u"乙"_s);
    // 无货库 is registered but has no lines, so it yields no batch.
    site(fixture, u"无货库"_s);
    // 甲/一: two lines; the dates are the first line's; the consumable is unpaid.
    line(fixture, {u"仓库名称=甲"_s, u"出款编号=一"_s, u"出库日期=2026-01-02 00:00:00"_s,
                   u"收款日期=2026-03-04 00:00:00"_s, u"销售金额=10.5"_s, u"采购金额=8"_s,
                   u"变更资产=耗材资产"_s, u"回款情况=未收款"_s});
    // A line without a payment-out number belongs to no batch.
    line(fixture, {u"仓库名称=甲"_s, u"销售金额=1000"_s, u"变更资产=耗材资产"_s});
    // Batch 甲/一 sums sales 10.5 + 4 = 14.5 and purchases 8 + 3 = 11. Consumables and fixed assets
    // sum the sales of their own lines, 10.5 and 4. The unpaid consumable line gives X, and the
    // paid fixed-asset line gives √.
    line(fixture, {u"仓库名称=甲"_s, u"出款编号=一"_s, u"出库日期=2026-05-06 00:00:00"_s,
                   u"收款日期=2026-07-08 00:00:00"_s, u"销售金额=4"_s, u"采购金额=3"_s,
                   u"变更资产=固定资产"_s, u"回款情况=已收款"_s});
    // The same number at another site is another batch; a registered site comes first by its
    // registration, not by its lines; its consumables are paid in part only.
    line(fixture, {u"仓库名称=乙"_s, u"出款编号=一"_s, u"销售金额=2"_s, u"采购金额=1"_s,
                   u"变更资产=耗材资产"_s, u"回款情况=已收款"_s});
    // Batch 乙/一 gives sales 2 + 3 = 5 and purchases 1 + 1 = 2, all of it consumables. It is marked
    // X because one of its two lines is unpaid.
    line(fixture, {u"仓库名称=乙"_s, u"出款编号=一"_s, u"销售金额=3"_s, u"采购金额=1"_s,
                   u"变更资产=耗材资产"_s, u"回款情况=未收款"_s});
    // No consumables at all: nothing to collect, so paid whatever the lines say.
    line(fixture, {u"仓库名称=乙"_s, u"出款编号=二"_s, u"销售金额=7"_s, u"采购金额=5"_s,
                   u"变更资产=固定资产"_s, u"回款情况=已收款"_s});
    // Batch 甲/三 comes right after 甲/一, ahead of every batch of 乙.
    line(fixture, {u"仓库名称=甲"_s, u"出款编号=三"_s, u"销售金额=1"_s, u"采购金额=1"_s,
                   u"变更资产=耗材资产"_s, u"回款情况=已收款"_s});
    // A site nobody registered, and a line that is not approved, give nothing.
    line(fixture, {u"仓库名称=丙"_s, u"出款编号=一"_s, u"销售金额=9"_s});
    line(fixture, {u"仓库名称=甲"_s, u"出款编号=四"_s, u"审批签名=未审批"_s, u"销售金额=9"_s});

    QList<CollectionBatch> batches;
    QString error;
    QVERIFY2(readCollectionBatches(fixture.data.shared, &batches, &error), qPrintable(error));
    QStringList rows;
    for (const CollectionBatch &batch : std::as_const(batches))
        rows << shown(batch);
    // Batches whose lines carry no dates show empty date texts.
    QCOMPARE(rows, (QStringList{
                       u"甲|一|2026年1月2日|2026年3月4日|14.5|11|10.5|X|4|√"_s,
                       u"甲|三|||1|1|1|√|0|√"_s,
                       u"乙|一|||5|2|5|X|0|√"_s,
                       u"乙|二|||7|5|0|√|7|√"_s,
                   }));
}

void CollectionRulesTest::aReadFailureIsSaid()
{
    PurchasingFixture fixture(Backend::Sqlite);
    QVERIFY(fixture.data.shared.execute(u"DROP TABLE \"仓库添加名称\""_s));
    // The list starts non-empty, so the check below shows that a failed read clears it.
    QList<CollectionBatch> batches{CollectionBatch{}};
    QString error;
    QVERIFY(!readCollectionBatches(fixture.data.shared, &batches, &error));
    QVERIFY(batches.isEmpty());
    QVERIFY2(error.contains(u"仓库添加名称"_s), qPrintable(error));
}

void CollectionRulesTest::remainingDays_data()
{
    QTest::addColumn<QDateTime>("paymentDate");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QString>("text");
    const QDate today = QDate::currentDate();
    QTest::newRow("due today") << today.startOfDay() << false << u"0 天"_s;
    QTest::newRow("in three days") << today.addDays(3).startOfDay() << false << u"3 天"_s;
    QTest::newRow("three days over") << today.addDays(-3).startOfDay() << false << u"-3 天"_s;
    // 23:00 tomorrow still gives 1 day, because days count by calendar date, not by hours.
    QTest::newRow("a time of day counts the day")
        << today.addDays(1).startOfDay().addSecs(23 * 3600) << false << u"1 天"_s;
    QTest::newRow("no payment date") << QDateTime() << false << QString();
    QTest::newRow("the empty date") << emptyDate() << false << QString();
    QTest::newRow("paid back") << today.addDays(-30).startOfDay() << true << u"款已回"_s;
}

void CollectionRulesTest::remainingDays()
{
    QFETCH(QDateTime, paymentDate);
    QFETCH(bool, paid);
    QFETCH(QString, text);
    CollectionBatch batch;
    batch.paymentDate = paymentDate;
    // Consumables are set to paid, so the fixed-asset flag alone chooses between the paid-back
    // text and a day count.
    batch.consumablesPaid = true;
    batch.fixedAssetsPaid = paid;
    QCOMPARE(remainingText(batch, QDate::currentDate()), text);
    // Dates that give no remaining text must also give an empty date text.
    if (!paymentDate.isValid() || paymentDate == emptyDate())
        QCOMPARE(batchDateText(paymentDate), QString());
}

void CollectionRulesTest::expensesStoredByIdAndSearched()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    Database &database = fixture.data.shared;
    QString error;
    const auto add = [&](const QString &date, const QString &item, const QString &amount) {
        qint64 id = 0;
        Expense expense{0, QDateTime::fromString(date, Qt::ISODate), item, amount, u"备"_s};
        // A failed add stops the run with qFatal, because later steps use the returned ids.
        if (addExpense(database, expense, &id, &error) != ExpenseChange::Done)
            qFatal("cannot add: %s", qPrintable(error));
        return id;
    };
    const qint64 lunch = add(u"2026-05-01T00:00:00"_s, u"伙食费"_s, u" 12.345"_s);
    const qint64 fuel = add(u"2026-05-31T00:00:00"_s, u"车辆加油"_s, u"300"_s);
    // An amount that is no number, as an older version stored any text.
    fixture.insert(LedgerTable::LivingExpenses,
                   {u"生活开支日期"_s, u"开支事项"_s, u"生活开支现金"_s, u"生活备注"_s},
                   {u"2026-06-01 00:00:00"_s, u"伙食费"_s, u"abc"_s, u"备"_s});
    // An expense with no item is stored and later listed as "=5", but listExpenseItems leaves it
    // out.
    add(u"2026-04-30T00:00:00"_s, QString(), u"5"_s);

    const auto listed = [&](const std::optional<ExpenseSearch> &search) {
        QList<Expense> expenses;
        if (!listExpenses(database, search, &expenses, &error))
            qFatal("cannot list: %s", qPrintable(error));
        QStringList texts;
        for (const Expense &expense : expenses)
            texts << expense.item + u'=' + expense.amount;
        return texts;
    };
    // Both days whole; an empty item searches the whole range.
    const ExpenseSearch may{QDate(2026, 5, 1), QDate(2026, 5, 31), QString()};
    // The search keeps both end days. The unreadable row outside the range is not found.
    QCOMPARE(listed(may), (QStringList{u"伙食费= 12.345"_s, u"车辆加油=300"_s}));
    // The item search also returns the row with the unreadable amount, because amounts are listed
    // as stored.
    QCOMPARE(listed(ExpenseSearch{QDate(2026, 5, 1), QDate(2026, 6, 30), u"伙食费"_s}),
             (QStringList{u"伙食费= 12.345"_s, u"伙食费=abc"_s}));
    QStringList items;
    QVERIFY(listExpenseItems(database, &items, &error));
    QCOMPARE(items, (QStringList{u"伙食费"_s, u"车辆加油"_s}));

    // A correction overwrites the one expense it names, texts as typed.
    Expense corrected{0, QDate(2026, 5, 2).startOfDay(), u"伙食费"_s, u" 12.345"_s, u"午饭"_s};
    QCOMPARE(correctExpense(database, lunch, corrected, &error), ExpenseChange::Done);
    Expense read;
    QCOMPARE(readExpense(database, lunch, &read, &error), ExpenseChange::Done);
    QCOMPARE(read.amount, u" 12.345"_s);
    QCOMPARE(read.remark, u"午饭"_s);
    QCOMPARE(read.date, QDate(2026, 5, 2).startOfDay());
    QCOMPARE(readExpense(database, fuel, &read, &error), ExpenseChange::Done);
    QCOMPARE(read.remark, u"备"_s);

    // A text longer than the table holds is refused and nothing changes.
    Expense tooLong = corrected;
    tooLong.remark = QString(256, u'长');
    // 256 characters are more than the remark column holds. The error names the column, and the
    // table keeps its 4 rows.
    QCOMPARE(correctExpense(database, lunch, tooLong, &error), ExpenseChange::Refused);
    QVERIFY(error.contains(u"生活备注"_s));
    qint64 id = 0;
    QCOMPARE(addExpense(database, tooLong, &id, &error), ExpenseChange::Refused);
    QCOMPARE(listed(std::nullopt).size(), 4);

    // An amount is held to the money entry rule of every entry window, in its words; an expense
    // with an item and no amount is still stored.
    for (const QString &amount : {u"abc"_s, u"1e400"_s, u"12元"_s}) {
        Expense refused = corrected;
        refused.amount = amount;
        QCOMPARE(addExpense(database, refused, &id, &error), ExpenseChange::Refused);
        // Add and correction refuse with the same text that amountEntryRefusal gives for that
        // amount.
        QCOMPARE(error, amountEntryRefusal(amount));
        QCOMPARE(correctExpense(database, lunch, refused, &error), ExpenseChange::Refused);
        QCOMPARE(error, amountEntryRefusal(amount));
    }
    // An empty new expense is refused with this message, while an empty correction gets no refusal
    // text.
    QCOMPARE(newExpenseRefusal({}), u"请完整的填入内容！！"_s);
    QCOMPARE(correctedExpenseRefusal({}), QString());
    QCOMPARE(listed(std::nullopt).size(), 4);
    QCOMPARE(readExpense(database, lunch, &read, &error), ExpenseChange::Done);
    QCOMPARE(read.amount, u" 12.345"_s);

    QCOMPARE(deleteExpense(database, fuel, &error), ExpenseChange::Done);
    // A second delete, a correction and a read of the deleted id all report Missing rather than
    // Failed.
    QCOMPARE(deleteExpense(database, fuel, &error), ExpenseChange::Missing);
    QCOMPARE(correctExpense(database, fuel, corrected, &error), ExpenseChange::Missing);
    QCOMPARE(readExpense(database, fuel, &read, &error), ExpenseChange::Missing);
    // The unfiltered list does not sort by date: the item-less row, dated earliest, comes last.
    QCOMPARE(listed(std::nullopt), (QStringList{u"伙食费= 12.345"_s, u"伙食费=abc"_s, u"=5"_s}));
}

void CollectionRulesTest::expenseTexts_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one decimal") << u"12.5"_s << u"￥：12.50元"_s;
    QTest::newRow("not a number") << u"abc"_s << u"￥：0.00元"_s;
    // 12.345 shows as 12.35. Unreadable, empty and out-of-range amounts show 0.00.
    QTest::newRow("half a cent up") << u"12.345"_s << u"￥：12.35元"_s;
    QTest::newRow("too large to read") << u"1e400"_s << u"￥：0.00元"_s;
    QTest::newRow("empty") << QString() << u"￥：0.00元"_s;
}

void CollectionRulesTest::expenseTexts()
{
    QFETCH(QString, amount);
    QFETCH(QString, shown);
    QCOMPARE(expenseAmountText(amount), shown);
}

void CollectionRulesTest::cashFlowLinkReachesOnlyAnOpenWindow()
{
    CashFlowLink link;
    link.expensesChanged(); // nobody attached: nothing happens
    auto *window = new RecordingCashFlow;
    // RecordingCashFlow is passed twice, once as the QObject and once as the CashFlowRecompute
    // that attach takes.
    link.attach(window, window);
    link.expensesChanged();
    QCOMPARE(window->recomputed, 1);
    RecordingCashFlow other;
    link.detach(&other); // another window's detach leaves this one attached
    link.expensesChanged();
    QCOMPARE(window->recomputed, 2);
    link.detach(window);
    link.expensesChanged();
    QCOMPARE(window->recomputed, 2);
    // A window destroyed while still attached is forgotten, never called.
    link.attach(window, window);
    delete window;
    // Once the window is deleted the link holds none, and the call below must not reach the freed
    // object.
    QCOMPARE(link.window(), nullptr);
    link.expensesChanged();
}

void CollectionRulesTest::printTitleFromTheHeaderRow()
{
    PurchasingFixture fixture(Backend::Sqlite);
    fixture.insert(LedgerTable::PrintHeaders, {u"抬头选项"_s, u"送货单位"_s},
                   {u"澄溪苑送货单"_s, u"合肥五金"_s});
    QString title = u"old"_s;
    QString error;
    // The row is chosen by its heading option. The title is that row's delivery unit followed by
    // the collection suffix.
    QVERIFY(collectionPrintTitle(fixture.data.shared, u"澄溪苑送货单"_s, &title, &error));
    QCOMPARE(title, u"合肥五金（回款明细）"_s);
    // An option with no row still succeeds, but it overwrites the old title with an empty one.
    QVERIFY(collectionPrintTitle(fixture.data.shared, u"别的抬头"_s, &title, &error));
    QCOMPARE(title, QString());
}

void CollectionRulesTest::expenseTrail_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("trailRefused");
    QTest::addColumn<ExpenseEdit>("edit");
    QTest::addColumn<ExpenseChange>("outcome");
    QTest::addColumn<QStringList>("trail");

    const auto nothingToAdd = [](Database &database) {
        qint64 id = 0;
        QString error;
        // An expense with nothing in it is refused and leaves no trail row.
        return addExpense(database, {}, &id, &error);
    };
    const auto tooLongRemark = [](Database &database) {
        Expense corrected = lunch;
        corrected.remark = QString(256, u'长');
        QString error;
        return correctExpense(database, 1, corrected, &error);
    };
    const auto correctedMissing = [](Database &database) {
        QString error;
        // The table holds only id 1, so id 9 is missing.
        return correctExpense(database, 9, lunch, &error);
    };
    const auto deletedMissing = [](Database &database) {
        QString error;
        return deleteExpense(database, 9, &error);
    };
    // Every case runs on every backend. The last three rows repeat each real change with the trail
    // refusing its row, which turns Done into Failed.
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        // The added row lists date, item and amount with empty old values, and no remark.
        QTest::addRow("%s: added", l)
            << backend << false << ExpenseEdit(addedFuel) << ExpenseChange::Done
            << QStringList{expenseLine(AuditAction::ExpenseAdded, u"2"_s,
                                       {{u"生活开支日期"_s, {}, u"2026-05-02 00:00:00"_s},
                                        {u"开支事项"_s, {}, u"车辆加油"_s},
                                        {u"生活开支现金"_s, {}, u"300"_s}})};
        QTest::addRow("%s: corrected", l)
            << backend << false << ExpenseEdit(correctedLunch) << ExpenseChange::Done
            << QStringList{expenseLine(AuditAction::ExpenseCorrected, u"1"_s,
                                       {{u"生活开支现金"_s, u" 12.345"_s, u"15"_s},
                                        {u"生活备注"_s, u"备"_s, u"午饭\n两份"_s}})};
        // A deletion lists all four old values and no new ones.
        QTest::addRow("%s: deleted", l)
            << backend << false << ExpenseEdit(deletedLunch) << ExpenseChange::Done
            << QStringList{expenseLine(AuditAction::ExpenseDeleted, u"1"_s,
                                       {{u"生活开支日期"_s, u"2026-05-01 00:00:00"_s, {}},
                                        {u"开支事项"_s, u"伙食费"_s, {}},
                                        {u"生活开支现金"_s, u" 12.345"_s, {}},
                                        {u"生活备注"_s, u"备"_s, {}}})};
        QTest::addRow("%s: nothing to add", l) << backend << false << ExpenseEdit(nothingToAdd)
                                               << ExpenseChange::Refused << QStringList();
        QTest::addRow("%s: a remark too long", l) << backend << false << ExpenseEdit(tooLongRemark)
                                                  << ExpenseChange::Refused << QStringList();
        QTest::addRow("%s: correction of a missing row", l)
            << backend << false << ExpenseEdit(correctedMissing) << ExpenseChange::Missing
            << QStringList();
        QTest::addRow("%s: deletion of a missing row", l)
            << backend << false << ExpenseEdit(deletedMissing) << ExpenseChange::Missing
            << QStringList();
        for (const auto &[kind, edit] : {std::pair{"add", ExpenseEdit(addedFuel)},
                                         std::pair{"correct", ExpenseEdit(correctedLunch)},
                                         std::pair{"delete", ExpenseEdit(deletedLunch)}}) {
            QTest::addRow("%s: %s, the trail refusing its row", l, kind)
                << backend << true << edit << ExpenseChange::Failed << QStringList();
        }
    }
}

// Each change to the living expenses writes one row of the trail, in its transaction: a change
// refused writes none, and one whose row cannot be written is not kept.
void CollectionRulesTest::expenseTrail()
{
    QFETCH(Backend, backend);
    QFETCH(bool, trailRefused);
    QFETCH(ExpenseEdit, edit);
    QFETCH(ExpenseChange, outcome);
    QFETCH(QStringList, trail);
    PurchasingFixture fixture(backend);
    Database &database = fixture.data.shared;
    // Each trail row records this operator, as expenseLine expects.
    database.setOperator(u"出纳"_s);
    const QStringList columns{u"生活开支日期"_s, u"开支事项"_s, u"生活开支现金"_s, u"生活备注"_s};
    // This row becomes id 1, the id the edits aim at.
    fixture.insert(LedgerTable::LivingExpenses, columns,
                   {u"2026-05-01 00:00:00"_s, lunch.item, lunch.amount, lunch.remark});
    // A snapshot taken before the edit, to compare against when the change does not complete.
    const QStringList before = fixture.rows(LedgerTable::LivingExpenses, columns);
    if (trailRefused)
        refuseTrailRows(database);

    QCOMPARE(edit(database), outcome);

    QCOMPARE(trailLines(database), trail);
    // A refused, missing or failed change must leave the table unchanged, even when only the trail
    // row failed.
    if (outcome != ExpenseChange::Done)
        QCOMPARE(fixture.rows(LedgerTable::LivingExpenses, columns), before);
}

QTEST_GUILESS_MAIN(CollectionRulesTest)
#include "tst_collection_rules.moc"
