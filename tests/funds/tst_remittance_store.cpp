/*
 * Tests the remittance store's listing, filtering, adding, correcting and deleting on every
 * backend that backends() yields, running each data row once per backend. Each test seeds a
 * RemittanceFixture from "number|date|remitter|amount|remark" strings, calls one store function on
 * the fixture's shared connection, then checks the ChangeResult and reads the table back through
 * stored() or a listing. The trail tests set an operator on the connection, run a RemittanceChange
 * and compare the trail lines written. The last test makes trail rows unwritable and expects each
 * change to fail, leaving the remittances and the trail empty of it.
 */
#include "data/text_forms.h"
#include "funds/remittance_store.h"
#include "ledger_fixture.h"
#include "trail_rows.h"

#include <functional>
#include <memory>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// Column order matches the field order of the fixture strings, so the n-th piece of a split string
// goes to the n-th column.
const QStringList storedColumns{u"人民币编号"_s, u"汇款日期"_s, u"汇款人"_s, u"现金"_s, u"备注"_s};

// A ledger holding remittances given as "number|date|remitter|amount|remark".
class RemittanceFixture : public LedgerFixture {
public:
    // Each string must split on '|' into five pieces in storedColumns order; a trailing '|' with
    // nothing after it seeds an empty remark.
    RemittanceFixture(Backend backend, const QStringList &remittances) : LedgerFixture(backend)
    {
        for (const QString &remittance : remittances)
            insert(LedgerTable::Remittances, storedColumns, remittance.split(u'|'));
    }

    // Every stored remittance as "number|remitter|amount|remark", in table order.
    QStringList stored()
    {
        // The date column is left out, so these lines never change with a date; tests that check a
        // date use readRemittance instead.
        return rows(LedgerTable::Remittances, {u"人民币编号"_s, u"汇款人"_s, u"现金"_s, u"备注"_s});
    }

    // Turns a position in the full listing into the row's id, which is what correct, read and
    // delete take; the index must be within the listed rows, and a failed listing stops the whole
    // run through qFatal.
    qint64 idOfRow(int index)
    {
        RemittanceListing listing;
        QString message;
        if (!listAllRemittances(data.shared, &listing, &message))
            qFatal("cannot list: %s", qPrintable(message));
        return listing.rows.at(index).id;
    }
};

// Keeps listing order and keeps repeats, so two rows sharing a number show up twice.
QStringList numbersOf(const RemittanceListing &listing)
{
    QStringList numbers;
    for (const Remittance &remittance : listing.rows)
        numbers << remittance.number;
    return numbers;
}

// Totals the tests expect come from these amounts: all rows give 100+200+400+800+1600 = 3100, and
// 王建国 alone gives 3100-400 = 2700; RMB00006 is listed but its amount "abc" adds nothing.
const QStringList twoYears{
    u"RMB00001|2024-04-30 00:00:00|王建国|100|"_s,
    u"RMB00002|2024-05-01 00:00:00|王建国|200|月初"_s,
    u"RMB00003|2024-05-01 00:00:00|李秀英|400|"_s,
    u"RMB00004|2024-05-31 18:30:00|王建国|800|当天晚上"_s,
    u"RMB00005|2024-06-01 00:00:00|王建国|1600|"_s,
    u"RMB00006|2025-05-15 00:00:00|王建国|abc|写错的金额"_s,
};

// A change to the remittances, made on the fixture, and what it came to.
using RemittanceChange = std::function<ChangeResult(RemittanceFixture &)>;

// Set as the connection's operator in the trail test and expected in every trail line built by
// remittanceLine.
const QString accountant = u"会计"_s;
// The one remittance the trail tests start from, its remark of two lines with quotes in it.
const QString firstRemittance = u"RMB00001|2024-04-30 00:00:00|王建国|100|第一行\n\"第二行\""_s;

// The padded remitter is expected back trimmed in the trail, and with RMB00001 seeded the new row
// gets number RMB00002 and id 2.
ChangeResult addedRemittance(RemittanceFixture &fixture)
{
    QString number;
    return addRemittance(fixture.data.shared,
                         {QDate(2024, 5, 6), u" 李秀英 "_s, u"250.5"_s, u"备"_s}, &number);
}

// Keeps the date, remitter and remark of firstRemittance and changes only the amount from 100 to
// 120, so the trail row lists just that one field.
ChangeResult correctedAmount(RemittanceFixture &fixture)
{
    bool gone = false;
    return correctRemittance(fixture.data.shared, 1,
                             {QDate(2024, 4, 30), u"王建国"_s, u"120"_s, u"第一行\n\"第二行\""_s},
                             &gone);
}

// The confirmation always answers yes, so the row with id 1 is removed unless the store fails.
ChangeResult deletedFirst(RemittanceFixture &fixture)
{
    return deleteRemittance(fixture.data.shared, 1, [] { return true; });
}

// Builds one expected trail line for the remittance table under accountant, with the other
// arguments of trailLine fixed the same for every case.
QString remittanceLine(AuditAction action, const QString &id, const AuditFields &fields)
{
    return trailLine(action, accountant, u"汇款明细库"_s, id, QString(), 1, fields);
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a RemittanceChange, which the trail tests pass as data.
Q_DECLARE_METATYPE(RemittanceChange)

class TestRemittanceStore : public QObject {
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void listAllShowsAndSumsStoredTexts_data();
    void listAllShowsAndSumsStoredTexts();
    void twoConnectionsAddingAtOnceStoreTwoNumbers_data();
    void twoConnectionsAddingAtOnceStoreTwoNumbers();
    void amountRefusals_data();
    void amountRefusals();
    void correctionKeepsNumberAndWritesBoxes_data();
    void correctionKeepsNumberAndWritesBoxes();
    void correctionOfDeletedRowFails_data();
    void correctionOfDeletedRowFails();
    void deleteTakesOnlyTheChosenRow_data();
    void deleteTakesOnlyTheChosenRow();
    void trailKeepsEachChange_data();
    void trailKeepsEachChange();
    void changeFailsWithItsTrailRow_data();
    void changeFailsWithItsTrailRow();
};

void TestRemittanceStore::filter_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("remitter");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<double>("total");

    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        // Both bounding days count and the 18:30 time on 31 May still falls inside; RMB00003 on 1
        // May is left out by its remitter, giving 200+800 = 1000.
        QTest::addRow("%s: a month, both bounding days and a late hour included", l)
            << backend << u"王建国"_s << QDate(2024, 5, 1) << QDate(2024, 5, 31)
            << QStringList{u"RMB00002"_s, u"RMB00004"_s} << 1000.0;
        QTest::addRow("%s: one day", l)
            << backend << u"王建国"_s << QDate(2024, 5, 31) << QDate(2024, 5, 31)
            << QStringList{u"RMB00004"_s} << 800.0;
        // Five rows match, yet the total is 100+200+800+1600 = 2700 because the "abc" amount adds
        // nothing.
        QTest::addRow("%s: two years, a text that is no amount adds nothing", l)
            << backend << u"王建国"_s << QDate(2024, 1, 1) << QDate(2025, 12, 31)
            << QStringList{u"RMB00001"_s, u"RMB00002"_s, u"RMB00004"_s, u"RMB00005"_s,
                           u"RMB00006"_s}
            << 2700.0;
        QTest::addRow("%s: another remitter", l)
            << backend << u"李秀英"_s << QDate(2024, 5, 1) << QDate(2024, 5, 1)
            << QStringList{u"RMB00003"_s} << 400.0;
        // A start after the end matches nothing and sums to zero, and the call still counts as
        // done.
        QTest::addRow("%s: days the wrong way round", l)
            << backend << u"王建国"_s << QDate(2024, 5, 31) << QDate(2024, 5, 1) << QStringList()
            << 0.0;
        // No row matches, and the filter test still demands isDone, so a quote inside the remitter
        // must not break the query.
        QTest::addRow("%s: a name with a quote", l) << backend << u"O'Hara"_s << QDate(2024, 1, 1)
                                                    << QDate(2025, 12, 31) << QStringList() << 0.0;
    }
}

void TestRemittanceStore::filter()
{
    QFETCH(Backend, backend);
    QFETCH(QString, remitter);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, numbers);
    QFETCH(double, total);
    RemittanceFixture fixture(backend, twoYears);

    RemittanceListing listing;
    const ChangeResult result =
        listRemittances(fixture.data.shared, {remitter, from, to}, &listing);

    // Every filter case, even an empty one, must come back done rather than refused.
    QVERIFY2(result.isDone(), qPrintable(result.message));
    QCOMPARE(numbersOf(listing), numbers);
    QCOMPARE(listing.total, total);
}

void TestRemittanceStore::listAllShowsAndSumsStoredTexts_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

void TestRemittanceStore::listAllShowsAndSumsStoredTexts()
{
    QFETCH(Backend, backend);
    RemittanceFixture fixture(backend, twoYears);

    RemittanceListing listing;
    QString message;
    QVERIFY(listAllRemittances(fixture.data.shared, &listing, &message));
    QCOMPARE(numbersOf(listing).size(), twoYears.size());
    // All six rows are listed but only five amounts are numbers: 100+200+400+800+1600 = 3100.
    QCOMPARE(listing.total, 3100.0);
    // Index 3 is RMB00004 in seeding order, whose date keeps its time of day and whose remark is
    // read back as stored.
    const Remittance &late = listing.rows.at(3);
    QCOMPARE(late.date, QDateTime(QDate(2024, 5, 31), QTime(18, 30)));
    QCOMPARE(late.remark, u"当天晚上"_s);
    const Remittance &wrong = listing.rows.last();
    QCOMPARE(wrong.amount, u"abc"_s);
    // A stored amount that is no number is kept as text in the row but shown as zero in figures
    // and in capitals.
    QCOMPARE(amountFigures(wrong.amount), u"0.00"_s);
    QCOMPARE(amountCapitals(wrong.amount), u"零"_s);
    QCOMPARE(financeCaption(FinanceListMode::All, listing.total),
             u"财务    总汇入：3100.00元     大写：%1"_s.arg(chineseCapitalText(3100)));
    // The filter caption starts from the figure only; the capitals after it are left unchecked
    // here.
    QVERIFY(financeCaption(FinanceListMode::Filter, 0).startsWith(u"财务    合计：0.00元"_s));

    // A filter needs a remitter; the store is not asked without one.
    const ChangeResult refused = listRemittances(
        fixture.data.shared, {QString(), QDate(2024, 1, 1), QDate(2025, 1, 1)}, &listing);
    // The listing was filled by listAllRemittances above, so the empty rows checked below show
    // that a refused filter clears it.
    QCOMPARE(refused.outcome, ChangeResult::Outcome::Refused);
    QCOMPARE(refused.message, u"请选择汇款人！！！"_s);
    QVERIFY(listing.rows.isEmpty());
}

void TestRemittanceStore::twoConnectionsAddingAtOnceStoreTwoNumbers_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

// Both workstations show the same next number; each stores its own.
void TestRemittanceStore::twoConnectionsAddingAtOnceStoreTwoNumbers()
{
    QFETCH(Backend, backend);
    RemittanceFixture fixture(backend, {u"RMB00041|2024-05-01 00:00:00|王建国|100|"_s});
    // A second connection to the same store stands for another workstation.
    std::unique_ptr<Database> other = fixture.store.connect();

    QString shownHere;
    QString shownThere;
    // Both connections show one past the highest stored number, RMB00041 + 1 = RMB00042, before
    // either adds.
    QVERIFY(nextRemittanceNumberToShow(fixture.data.shared, &shownHere));
    QVERIFY(nextRemittanceNumberToShow(*other, &shownThere));
    QCOMPARE(shownHere, u"RMB00042"_s);
    QCOMPARE(shownThere, shownHere);

    QString storedHere;
    QString storedThere;
    const RemittanceInput input{QDate(2024, 5, 2), u"李秀英"_s, u"500"_s, u"备用金"_s};
    // The second add stores RMB00043 instead of the shown RMB00042, so the number is taken when
    // the row is stored, not when it is shown.
    QVERIFY(addRemittance(fixture.data.shared, input, &storedHere).isDone());
    QVERIFY(addRemittance(*other, input, &storedThere).isDone());

    QCOMPARE(storedHere, u"RMB00042"_s);
    QCOMPARE(storedThere, u"RMB00043"_s);
    QCOMPARE(fixture.stored(),
             (QStringList{u"RMB00041|王建国|100|"_s, u"RMB00042|李秀英|500|备用金"_s,
                          u"RMB00043|李秀英|500|备用金"_s}));
}

void TestRemittanceStore::amountRefusals_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("remitter");
    QTest::addColumn<QString>("amount");
    // An empty stored value marks the case as refused; otherwise it is the remitter and amount
    // expected back.
    QTest::addColumn<QString>("stored"); // "remitter|amount", empty when refused
    QTest::addColumn<QString>("message");

    const QString notANumber = u"不是数字"_s;
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        // Every case made by this helper has a remitter and expects the not-a-number message with
        // nothing stored.
        const auto refused = [&](const char *name, const QString &amount) {
            QTest::addRow("%s: %s", l, name)
                << backend << u"王建国"_s << amount << QString() << notANumber;
        };
        refused("thousands separator", u"1,000"_s);
        refused("unit after it", u"12元"_s);
        refused("space inside", u"1 000"_s);
        refused("letters", u"abc"_s);
        refused("word of infinity", u"inf"_s);
        refused("two points", u"1.2.3"_s);
        refused("a point alone", u"."_s);
        refused("currency sign", u"￥500"_s);
        // Fourteen nines are refused as too large, and 1e400, beyond any double, gets the same
        // message rather than the not-a-number one.
        QTest::addRow("%s: too large", l)
            << backend << u"王建国"_s << u"99999999999999"_s << QString() << u"太大"_s;
        QTest::addRow("%s: past the range of a double", l)
            << backend << u"王建国"_s << u"1e400"_s << QString() << u"太大"_s;
        // An exponent is accepted and stored as typed, "1e3", not as 1000.
        QTest::addRow("%s: an exponent", l)
            << backend << u"王建国"_s << u"1e3"_s << u"王建国|1e3"_s << u"添加记录成功！！"_s;
        // With both remitter and amount blank the fill-in message comes first, and the correction
        // check below is skipped for lack of a remitter.
        QTest::addRow("%s: nothing at all", l)
            << backend << QString() << u"  "_s << QString() << u"请完整的填入内容！！"_s;
        QTest::addRow("%s: plain", l)
            << backend << u"王建国"_s << u"5000"_s << u"王建国|5000"_s << u"添加记录成功！！"_s;
        // Blanks around the amount are dropped while the cents stay as typed.
        QTest::addRow("%s: blanks and cents", l) << backend << u"王建国"_s << u" 5000.50 "_s
                                                 << u"王建国|5000.50"_s << u"添加记录成功！！"_s;
        // Full-width digits are accepted and stored without being changed to ASCII.
        QTest::addRow("%s: full-width digits", l) << backend << u"王建国"_s << u"１０００"_s
                                                  << u"王建国|１０００"_s << u"添加记录成功！！"_s;
        QTest::addRow("%s: a refund", l)
            << backend << u"王建国"_s << u"-20"_s << u"王建国|-20"_s << u"添加记录成功！！"_s;
        // A remitter without an amount is refused with a message of its own.
        QTest::addRow("%s: no amount, a remitter", l)
            << backend << u"王建国"_s << QString() << QString() << u"请填写金额！！"_s;
        // An amount without a remitter is accepted and stored with an empty remitter.
        QTest::addRow("%s: an amount, no remitter", l)
            << backend << QString() << u"300"_s << u"|300"_s << u"添加记录成功！！"_s;
    }
}

void TestRemittanceStore::amountRefusals()
{
    QFETCH(Backend, backend);
    QFETCH(QString, remitter);
    QFETCH(QString, amount);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    RemittanceFixture fixture(backend, {});

    QString number;
    const ChangeResult result = addRemittance(
        fixture.data.shared, {QDate(2024, 5, 2), remitter, amount, QString()}, &number);

    // Only containment is checked, so the store may add text around the expected message.
    QVERIFY2(result.message.contains(message), qPrintable(result.message));
    if (stored.isEmpty()) {
        QCOMPARE(result.outcome, ChangeResult::Outcome::Refused);
        QVERIFY(fixture.stored().isEmpty());
        // A correction is held to the same rule.
        RemittanceFixture corrected(backend, {u"RMB00001|2024-05-01 00:00:00|王建国|100|"_s});
        // gone starts true and is never read here; only the outcome and the table are checked.
        bool gone = true;
        if (!remitter.isEmpty()) {
            // A fresh fixture with one row checks that correcting it with the same refused input
            // leaves that row untouched.
            QCOMPARE(correctRemittance(corrected.data.shared, corrected.idOfRow(0),
                                       {QDate(2024, 5, 2), remitter, amount, QString()}, &gone)
                         .outcome,
                     ChangeResult::Outcome::Refused);
            QCOMPARE(corrected.stored(), QStringList{u"RMB00001|王建国|100|"_s});
        }
        return;
    }
    QVERIFY(result.isDone());
    QCOMPARE(number, u"RMB00001"_s);
    // Rows read back as "number|remitter|amount|remark", and the remark here is always empty,
    // hence the trailing '|'.
    QCOMPARE(fixture.stored(), QStringList{u"RMB00001|"_s + stored + u'|'});
}

void TestRemittanceStore::correctionKeepsNumberAndWritesBoxes_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

void TestRemittanceStore::correctionKeepsNumberAndWritesBoxes()
{
    QFETCH(Backend, backend);
    RemittanceFixture fixture(backend, {u"RMB00001|2024-05-01 00:00:00|王建国|100|第一笔"_s,
                                        u"RMB00002|2024-05-02 00:00:00|李秀英|200|第二笔"_s});
    const qint64 first = fixture.idOfRow(0);

    Remittance read;
    bool found = false;
    QVERIFY(readRemittance(fixture.data.shared, first, &read, &found));
    QVERIFY(found);
    bool gone = true;
    // The remark read back is passed through unchanged while the amount " 150 " is stored trimmed
    // as "150".
    const ChangeResult result = correctRemittance(
        fixture.data.shared, first, {QDate(2024, 6, 3), u"陈静"_s, u" 150 "_s, read.remark}, &gone);

    QCOMPARE(result.message, u"修改记录成功！！"_s);
    // gone reports whether the corrected row had vanished; it exists here, so gone must be false.
    QVERIFY(!gone);
    QCOMPARE(fixture.stored(),
             (QStringList{u"RMB00001|陈静|150|第一笔"_s, u"RMB00002|李秀英|200|第二笔"_s}));
    QVERIFY(readRemittance(fixture.data.shared, first, &read, &found));
    // A date given without a time is stored at midnight.
    QCOMPARE(read.date, QDateTime(QDate(2024, 6, 3), QTime(0, 0)));
}

void TestRemittanceStore::correctionOfDeletedRowFails_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

void TestRemittanceStore::correctionOfDeletedRowFails()
{
    QFETCH(Backend, backend);
    RemittanceFixture fixture(backend, {u"RMB00001|2024-05-01 00:00:00|王建国|100|"_s,
                                        u"RMB00002|2024-05-02 00:00:00|李秀英|200|"_s});
    const qint64 first = fixture.idOfRow(0);
    // The first row is deleted so that its id no longer names any row.
    QVERIFY(deleteRemittance(fixture.data.shared, first, [] { return true; }).isDone());

    bool gone = false;
    const ChangeResult result = correctRemittance(
        fixture.data.shared, first, {QDate(2024, 6, 3), u"陈静"_s, u"150"_s, QString()}, &gone);

    // Correcting a row that is no longer there fails rather than being refused, sets gone, and
    // leaves the other row untouched.
    QCOMPARE(result.outcome, ChangeResult::Outcome::Failed);
    QVERIFY(result.message.startsWith(u"修改失败！！"_s));
    QVERIFY(gone);
    QCOMPARE(fixture.stored(), QStringList{u"RMB00002|李秀英|200|"_s});
}

void TestRemittanceStore::deleteTakesOnlyTheChosenRow_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<int>("chosen"); // row index, -1 for none
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("left");

    // a and b share the number RMB00001, so deleting must go by id and never by number.
    const QString a = u"RMB00001|王建国|100|"_s;
    const QString b = u"RMB00001|李秀英|200|同号"_s;
    const QString c = u"RMB00002|陈静|300|"_s;
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        QTest::addRow("%s: the second of two sharing a number", l)
            << backend << 1 << true << 1 << u"删除成功！！！"_s << QStringList{a, c};
        QTest::addRow("%s: the first of two sharing a number", l)
            << backend << 0 << true << 1 << u"删除成功！！！"_s << QStringList{b, c};
        // Answering no still counts as one question, removes nothing and leaves the message empty.
        QTest::addRow("%s: cancelled", l)
            << backend << 2 << false << 1 << QString() << QStringList{a, b, c};
        // With no row chosen the confirmation is never asked and a prompt to choose is returned
        // instead.
        QTest::addRow("%s: none chosen, nothing asked", l)
            << backend << -1 << true << 0 << u"未选择浏览的项目添加，请重新选择！！"_s
            << QStringList{a, b, c};
    }
}

void TestRemittanceStore::deleteTakesOnlyTheChosenRow()
{
    QFETCH(Backend, backend);
    QFETCH(int, chosen);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(QString, message);
    QFETCH(QStringList, left);
    RemittanceFixture fixture(backend, {u"RMB00001|2024-05-01 00:00:00|王建国|100|"_s,
                                        u"RMB00001|2024-05-02 00:00:00|李秀英|200|同号"_s,
                                        u"RMB00002|2024-05-03 00:00:00|陈静|300|"_s});
    // Id 0 stands for no row chosen, which the store refuses before asking anything.
    const qint64 id = chosen < 0 ? 0 : fixture.idOfRow(chosen);

    int asked = 0;
    const ChangeResult result = deleteRemittance(fixture.data.shared, id, [&] {
        ++asked;
        return answer;
    });

    // The callback counts how often deleteRemittance asks for confirmation.
    QCOMPARE(asked, questions);
    QCOMPARE(result.message, message);
    QCOMPARE(fixture.stored(), left);
    if (chosen >= 0 && answer) {
        // Deleted meanwhile on another workstation: nothing more goes, and it is said.
        const ChangeResult again = deleteRemittance(fixture.data.shared, id, [] { return true; });
        QCOMPARE(again.message, u"此条记录已不存在！！"_s);
        QCOMPARE(fixture.stored(), left);
    }
}

void TestRemittanceStore::trailKeepsEachChange_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<RemittanceChange>("change");
    QTest::addColumn<QStringList>("trail");

    const QString remark = u"第一行\n\"第二行\""_s;
    // A blank remitter with no amount is refused, so no trail row is written.
    const auto bothBoxesEmpty = [](RemittanceFixture &fixture) {
        QString number;
        return addRemittance(fixture.data.shared, {QDate(2024, 5, 6), u" "_s, QString(), u"备"_s},
                             &number);
    };
    // "abc" is refused as not a number, so no trail row is written.
    const auto noAmount = [](RemittanceFixture &fixture) {
        QString number;
        return addRemittance(fixture.data.shared, {QDate(2024, 5, 6), u"李秀英"_s, u"abc"_s, {}},
                             &number);
    };
    // Date, remitter and remark differ from firstRemittance while the amount stays 100, so the
    // trail lists only those three fields and the two-line remark becomes empty.
    const auto everyBox = [](RemittanceFixture &fixture) {
        bool gone = false;
        return correctRemittance(fixture.data.shared, 1,
                                 {QDate(2024, 5, 1), u"李秀英"_s, u"100"_s, QString()}, &gone);
    };
    // Only id 1 is seeded, so id 9 names no row and the correction writes no trail.
    const auto correctedMissing = [](RemittanceFixture &fixture) {
        bool gone = false;
        return correctRemittance(fixture.data.shared, 9,
                                 {QDate(2024, 5, 1), u"李秀英"_s, u"100"_s, QString()}, &gone);
    };
    const auto correctionRefused = [](RemittanceFixture &fixture) {
        // The fixture makes the store refuse updates on the remittance table, so the otherwise
        // valid correction fails.
        fixture.refuse(u"UPDATE"_s, LedgerTable::Remittances);
        return correctedAmount(fixture);
    };
    const auto deletedMissing = [](RemittanceFixture &fixture) {
        return deleteRemittance(fixture.data.shared, 9, [] { return true; });
    };
    const auto deletionCancelled = [](RemittanceFixture &fixture) {
        return deleteRemittance(fixture.data.shared, 1, [] { return false; });
    };
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        // An added row has empty old values, and its new values are as stored: the date as
        // "yyyy-MM-dd hh:mm:ss" text and the remitter trimmed.
        QTest::addRow("%s: added", l)
            << backend << RemittanceChange(addedRemittance)
            << QStringList{remittanceLine(AuditAction::RemittanceAdded, u"2"_s,
                                          {{u"人民币编号"_s, {}, u"RMB00002"_s},
                                           {u"汇款日期"_s, {}, u"2024-05-06 00:00:00"_s},
                                           {u"汇款人"_s, {}, u"李秀英"_s},
                                           {u"现金"_s, {}, u"250.5"_s},
                                           {u"备注"_s, {}, u"备"_s}})};
        QTest::addRow("%s: corrected amount", l)
            << backend << RemittanceChange(correctedAmount)
            << QStringList{remittanceLine(AuditAction::RemittanceCorrected, u"1"_s,
                                          {{u"现金"_s, u"100"_s, u"120"_s}})};
        QTest::addRow("%s: corrected boxes", l)
            << backend << RemittanceChange(everyBox)
            << QStringList{remittanceLine(
                   AuditAction::RemittanceCorrected, u"1"_s,
                   {{u"汇款日期"_s, u"2024-04-30 00:00:00"_s, u"2024-05-01 00:00:00"_s},
                    {u"汇款人"_s, u"王建国"_s, u"李秀英"_s},
                    {u"备注"_s, remark, {}}})};
        // A deleted row keeps every old value, the two-line remark included, with every new value
        // empty.
        QTest::addRow("%s: deleted", l)
            << backend << RemittanceChange(deletedFirst)
            << QStringList{remittanceLine(AuditAction::RemittanceDeleted, u"1"_s,
                                          {{u"人民币编号"_s, u"RMB00001"_s, {}},
                                           {u"汇款日期"_s, u"2024-04-30 00:00:00"_s, {}},
                                           {u"汇款人"_s, u"王建国"_s, {}},
                                           {u"现金"_s, u"100"_s, {}},
                                           {u"备注"_s, remark, {}}})};
        QTest::addRow("%s: nothing to add", l)
            << backend << RemittanceChange(bothBoxesEmpty) << QStringList();
        QTest::addRow("%s: no amount", l) << backend << RemittanceChange(noAmount) << QStringList();
        QTest::addRow("%s: correction of a missing row", l)
            << backend << RemittanceChange(correctedMissing) << QStringList();
        QTest::addRow("%s: correction the store refuses", l)
            << backend << RemittanceChange(correctionRefused) << QStringList();
        QTest::addRow("%s: deletion of a missing row", l)
            << backend << RemittanceChange(deletedMissing) << QStringList();
        QTest::addRow("%s: deletion cancelled", l)
            << backend << RemittanceChange(deletionCancelled) << QStringList();
    }
}

// Each change writes one row of the trail, under the operator of the connection, with the values
// before and after as stored; a change refused or failed writes none.
void TestRemittanceStore::trailKeepsEachChange()
{
    QFETCH(Backend, backend);
    QFETCH(RemittanceChange, change);
    QFETCH(QStringList, trail);
    RemittanceFixture fixture(backend, {firstRemittance});
    // The changes above address ids 1 and 9 directly, so the seeded row must have received id 1.
    QCOMPARE(fixture.idOfRow(0), 1);
    // Every trail line expected above names this operator.
    fixture.data.shared.setOperator(accountant);

    // The result is ignored; only the trail written by the change is compared.
    change(fixture);

    QCOMPARE(trailLines(fixture.data.shared), trail);
}

void TestRemittanceStore::changeFailsWithItsTrailRow_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<RemittanceChange>("change");
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        QTest::addRow("%s: add", l) << backend << RemittanceChange(addedRemittance);
        QTest::addRow("%s: correct", l) << backend << RemittanceChange(correctedAmount);
        QTest::addRow("%s: delete", l) << backend << RemittanceChange(deletedFirst);
    }
}

// A change and its row in the trail are one: where the row cannot be written, the change fails
// with the store's words and the remittances stay as they were.
void TestRemittanceStore::changeFailsWithItsTrailRow()
{
    QFETCH(Backend, backend);
    QFETCH(RemittanceChange, change);
    RemittanceFixture fixture(backend, {firstRemittance});
    // The table is read before the trail is made unwritable, so the comparison below covers only
    // the change itself.
    const QStringList before = fixture.stored();
    refuseTrailRows(fixture.data.shared);

    const ChangeResult result = change(fixture);

    QCOMPARE(result.outcome, ChangeResult::Outcome::Failed);
    // The store's own refusal text must come through in the failed result.
    QVERIFY2(result.message.contains(u"refused by the test"_s), qPrintable(result.message));
    QCOMPARE(fixture.stored(), before);
    // The failed change leaves no trail row behind.
    QVERIFY(trailLines(fixture.data.shared).isEmpty());
}

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(TestRemittanceStore)
#include "tst_remittance_store.moc"
