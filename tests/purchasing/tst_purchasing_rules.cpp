/*
 * Tests the purchasing entry rules: the live amount from quantity and price, the delivery-number
 * prefix, the quantity check and the order of entry checks, specification compression, goods
 * search by name, correction and removal of stored lines, the units list, the confirmation chime,
 * and the audit trail row written with each line change. Pure rules are checked through data
 * tables. Tests that need a store build a PurchasingFixture for each backend, insert lines as
 * column=value pairs, and compare the stored rows before and after the change. Several tests make
 * the fixture refuse one statement to show that a failed change leaves both line tables and the
 * trail as they were. storedNails, typedWire and bothTables supply the shared starting line, the
 * typed boxes and the snapshot used for those comparisons.
 */
#include "purchasing/entry_rules.h"
#include "purchasing/goods_search.h"
#include "purchasing/line_store.h"
#include "purchasing_fixture.h"
#include "trail_rows.h"
#include "widgets/sound.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

// Registers both types with the meta-type system so data columns can carry them through addColumn
// and QFETCH.
Q_DECLARE_METATYPE(cxycg::RemovalOutcome)
Q_DECLARE_METATYPE(cxycg::LedgerTable)

namespace {

// The line already stored before a change: 铁钉, two of them, with a remark.
qint64 storedNails(PurchasingFixture &ledger, LedgerTable table)
{
    // The approval signature is the state text of the given table, so the same line can start in
    // either line table. Changes later address the returned ID.
    return ledger.insertLine(
        table, {u"仓库名称=甲"_s, u"商品名称=铁钉"_s, u"商品数量=2"_s, u"备注=旧"_s,
                u"审批签名="_s + stateText(lineTableState(table)), u"CD编号=CD000007"_s});
}

// The entry window's boxes for 铜线, as typed.
PurchaseLine typedWire()
{
    // Boxes left unset stay empty. The remark is one of them, so a correction clears the stored 旧,
    // as the trail's 备注|旧| shows.
    PurchaseLine boxes;
    boxes.site = u"甲"_s;
    // Only the date survives: the trail expects 2024-05-06 00:00:00, not 10:30.
    boxes.stockInDate = QDateTime(QDate(2024, 5, 6), QTime(10, 30));
    // Stored as CD88 through the delivery-number prefix rule.
    boxes.deliveryNumber = u"88"_s;
    // The blanks show the name is stored trimmed: the trail expects 铜线.
    boxes.goodsName = u" 铜线 "_s;
    boxes.unit = u"卷"_s;
    boxes.quantity = u"9"_s;
    boxes.purchasePrice = u"2"_s;
    // Equals 9 × 2 to two places, matching what liveAmount would give.
    boxes.purchaseAmount = u"18.00"_s;
    boxes.changeDate = QDateTime(QDate(2024, 5, 3), QTime(8, 0));
    return boxes;
}

// Both line tables, row by row, to show a refused change left them as they were.
QStringList bothTables(PurchasingFixture &ledger)
{
    // Pending rows come first, then approved rows, each read over the stored line columns, so a
    // change to any value in either table changes the list.
    QStringList all;
    for (LedgerTable table : {LedgerTable::PendingLines, LedgerTable::ApprovedLines})
        all << ledger.rows(table, lineColumnNames(storedLineColumns()));
    return all;
}

} // namespace

class PurchasingRulesTest : public QObject {
    Q_OBJECT

private slots:
    // The amount is quantity × price to two places, rounded half away from zero: 0.333 × 3 = 0.999
    // gives 1.00, and 1 × 0.125 = 0.125 gives 0.13. An empty box on either side gives an empty
    // amount. Text that does not read as a number counts as 0 and still gives 0.00. The full-width
    // ２ reads as 2, so 2 × 1.5 = 3.00.
    void liveAmount_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        QTest::newRow("product") << u"3"_s << u"2.5"_s << u"7.50"_s;
        QTest::newRow("rounded away from zero") << u"0.333"_s << u"3"_s << u"1.00"_s;
        QTest::newRow("half a fen up") << u"1"_s << u"0.125"_s << u"0.13"_s;
        QTest::newRow("empty price") << u"3"_s << QString() << QString();
        QTest::newRow("empty quantity") << QString() << u"3"_s << QString();
        QTest::newRow("letters count as 0") << u"abc"_s << u"5"_s << u"0.00"_s;
        // A single blank is not empty, so it counts as 0 instead of leaving the amount empty.
        QTest::newRow("blank is not empty") << u" "_s << u"5"_s << u"0.00"_s;
        QTest::newRow("full-width digits") << u"２"_s << u"1.5"_s << u"3.00"_s;
    }
    void liveAmount()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, amount);
        // Qualified with its namespace because this slot has the same name and would hide the free
        // function.
        QCOMPARE(cxycg::liveAmount(quantity, price), amount);
    }

    // Blank-only text becomes empty. Text that starts with an upper-case CD once trimmed is kept
    // trimmed. Otherwise CD goes in front of the text as typed, so a leading blank stays: " 7"
    // becomes "CD 7". A lower-case cd is not the prefix and gets CD as well.
    void deliveryNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("digits get CD") << u"12345"_s << u"CD12345"_s;
        QTest::newRow("CD kept") << u"CD12345"_s << u"CD12345"_s;
        QTest::newRow("lower case is not CD") << u"cd12345"_s << u"CDcd12345"_s;
        QTest::newRow("empty stays empty") << QString() << QString();
        QTest::newRow("blank stays empty") << u"  "_s << QString();
        QTest::newRow("CD after blanks kept, trimmed") << u" CD7 "_s << u"CD7"_s;
        QTest::newRow("blank after CD prefix trimmed") << u" 7"_s << u"CD 7"_s;
    }
    void deliveryNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(storedDeliveryNumber(typed), stored);
    }

    // In these rows a quantity is refused only when it is empty or starts with a blank, a minus
    // sign or a point. A leading digit, letter or Chinese numeral passes, even with text after it,
    // and so does 0.
    void quantityCheck_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("refused");
        QTest::newRow("zero") << u"0"_s << false;
        QTest::newRow("digits") << u"12"_s << false;
        QTest::newRow("digit and unit") << u"5个"_s << false;
        QTest::newRow("letter") << u"a"_s << false;
        QTest::newRow("Chinese") << u"五"_s << false;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("leading blank") << u" 5"_s << true;
        QTest::newRow("negative") << u"-2"_s << true;
        QTest::newRow("leading point") << u".5"_s << true;
    }
    void quantityCheck()
    {
        QFETCH(QString, quantity);
        QFETCH(bool, refused);
        QCOMPARE(quantityRefused(quantity), refused);
    }

    void checkOrder_data()
    {
        // site, goods, unit, quantity and, where given, purchase and sale price
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("message");
        // Checks run in the order site, goods, unit, quantity, and only the first problem is
        // reported. A blank counts as missing, so a blank site hides every other missing box. A
        // quantity of -1 gets the quantity message, while 0 passes.
        QTest::newRow("all missing") << QStringList{u" "_s, {}, {}, {}} << u"请选择仓库名称！"_s;
        QTest::newRow("goods") << QStringList{u"甲"_s, u" "_s, {}, {}} << u"请输入产品名称！"_s;
        QTest::newRow("unit") << QStringList{u"甲"_s, u"钉"_s, u" "_s, {}} << u"请输入产品单位！"_s;
        QTest::newRow("quantity") << QStringList{u"甲"_s, u"钉"_s, u"盒"_s, u"-1"_s}
                                  << u"请输入产品数量！"_s;
        QTest::newRow("passes") << QStringList{u"甲"_s, u"钉"_s, u"盒"_s, u"0"_s} << QString();
        // Overflowing or over-precise values get this message. 1e400 reads as infinite, and 1e20 ×
        // 1e300 = 1e320 overflows a double. 2 × 5e12 = 1e13 is refused, while 1000 × 9999999999.99
        // = 9999999999990.00 passes, so the limit lies between the two.
        const QString outOfRange = u"数量、单价或金额太大，超出可记录的范围！"_s;
        QTest::newRow("infinite quantity")
            << QStringList{u"甲"_s, u"钉"_s, u"盒"_s, u"1e400"_s} << outOfRange;
        QTest::newRow("infinite amount")
            << QStringList{u"甲"_s, u"钉"_s, u"盒"_s, u"1e20"_s, u"1e300"_s} << outOfRange;
        QTest::newRow("amount past the cents")
            << QStringList{u"甲"_s, u"钉"_s, u"盒"_s, u"2"_s, {}, u"5e12"_s} << outOfRange;
        QTest::newRow("large but kept to the cent")
            << QStringList{u"甲"_s, u"钉"_s, u"盒"_s, u"1000"_s, u"9999999999.99"_s} << QString();
    }
    void checkOrder()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, message);
        // value(4) and value(5) return empty strings for rows with only four boxes, so an unset
        // price is empty. Every row must give at least the first four boxes for at().
        QCOMPARE(problemText(checkEntry({boxes.at(0), boxes.at(1), boxes.at(2), boxes.at(3),
                                         boxes.value(4), boxes.value(5)})),
                 message);
    }

    // A row is dropped when its specification is empty, repeats an earlier one, or is contained in
    // one kept before it, the header at index 0 included. 100 then 10 drops the 10, but 10 then
    // 100 keeps both. 规格 goes because it is part of 商品规格, and the second M8 goes as a repeat.
    void compression_data()
    {
        QTest::addColumn<QStringList>("specifications"); // the header's first
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("10 inside 100 goes")
            << QStringList{u"商品规格"_s, u"100"_s, u"10"_s} << QList<int>{0, 1};
        QTest::newRow("100 after 10 stays")
            << QStringList{u"商品规格"_s, u"10"_s, u"100"_s} << QList<int>{0, 1, 2};
        QTest::newRow("duplicates go")
            << QStringList{u"商品规格"_s, u"M8"_s, u"M6"_s, u"M8"_s} << QList<int>{0, 1, 2};
        QTest::newRow("part of the header goes")
            << QStringList{u"商品规格"_s, u"规格"_s} << QList<int>{0};
        QTest::newRow("empty goes")
            << QStringList{u"商品规格"_s, QString(), u"A"_s} << QList<int>{0, 2};
    }
    void compression()
    {
        QFETCH(QStringList, specifications);
        QFETCH(QList<int>, kept);
        QCOMPARE(rowsKeptByCompression(specifications), kept);
    }

    // Each data row names a backend, which the test fetches, so the search runs against every
    // backend.
    void search_data() { addBackendRows(); }
    // Case-insensitive, pending lines before approved ones, each in table order; the name is a
    // bound value, so pattern characters and quotes match themselves.
    void search()
    {
        QFETCH(Backend, backend);
        PurchasingFixture ledger(backend);
        // The site names each found line: its table and ID say which.
        QMap<QPair<LedgerTable, qint64>, QString> siteOf;
        // Each inserted line's table and returned ID map to its site letter, so results are
        // compared as site letters in the order found.
        const auto insert = [&](LedgerTable table, const QString &goods, const QString &site) {
            const qint64 id =
                ledger.insertLine(table, {u"商品名称="_s + goods, u"仓库名称="_s + site});
            siteOf.insert({table, id}, site);
        };
        insert(LedgerTable::ApprovedLines, u"PVC管"_s, u"A"_s);
        insert(LedgerTable::PendingLines, u"pvc线管"_s, u"B"_s);
        insert(LedgerTable::PendingLines, u"镀锌管"_s, u"C"_s);
        insert(LedgerTable::PendingLines, u"Pvc管"_s, u"D"_s);
        insert(LedgerTable::ApprovedLines, u"100%胶'A"_s, u"E"_s);
        insert(LedgerTable::ApprovedLines, u"100x胶"_s, u"F"_s);

        GoodsSearch search(ledger.data.shared);
        QStringList found;
        QString failure;
        connect(&search, &GoodsSearch::found, this, [&](const LedgerRows &rows) {
            // A row the map does not know shows as "?", so a stray match fails the comparison
            // visibly.
            for (qint64 id : rows.ids)
                found << siteOf.value({rows.table, id}, u"?"_s);
        });
        connect(&search, &GoodsSearch::finished, this, [&](bool succeeded, const QString &error) {
            if (!succeeded)
                failure = error;
        });
        // start and then finish run one search to completion before the list is read. A reported
        // failure replaces the list, so the comparison prints the error.
        const auto sites = [&](const QString &name) {
            found.clear();
            search.start(name);
            search.finish();
            return failure.isEmpty() ? found : QStringList{failure};
        };
        // PVC matches PVC管, pvc线管 and Pvc管 whatever their case. The pending B and D come before
        // the approved A.
        QCOMPARE(sites(u"PVC"_s), (QStringList{u"B"_s, u"D"_s, u"A"_s}));
        QCOMPARE(sites(u"管"_s), (QStringList{u"B"_s, u"C"_s, u"D"_s, u"A"_s}));
        // Only 100%胶'A matches, not 100x胶, so % is no wildcard and the quote is taken as a
        // character.
        QCOMPARE(sites(u"0%胶'"_s), QStringList{u"E"_s});
        // _ matches nothing, since no stored name holds an underscore.
        QCOMPARE(sites(u"_"_s), QStringList());
        // An empty name finds nothing rather than every line.
        QCOMPARE(sites(QString()), QStringList());
    }

    void newerSearchDropsTheOlder_data()
    {
        QTest::addColumn<bool>("fromFoundRows"); // started when the older reported its first rows
        QTest::newRow("before the older read anything") << false;
        QTest::newRow("while the older was reporting") << true;
    }
    // Only the newer search's rows reach the list, pending ones first, and it finishes once.
    void newerSearchDropsTheOlder()
    {
        QFETCH(bool, fromFoundRows);
        PurchasingFixture ledger(Backend::Sqlite);
        // Each table holds one 钢管 line and one pvc line, so each search has rows to report from
        // both tables.
        ledger.insertLine(LedgerTable::PendingLines, {u"商品名称=镀锌钢管"_s});
        const qint64 pendingPvc =
            ledger.insertLine(LedgerTable::PendingLines, {u"商品名称=PVC管"_s});
        ledger.insertLine(LedgerTable::ApprovedLines, {u"商品名称=镀锌钢管"_s});
        const qint64 approvedPvc =
            ledger.insertLine(LedgerTable::ApprovedLines, {u"商品名称=pvc线管"_s});

        GoodsSearch search(ledger.data.shared);
        QList<LedgerRows> newerRows;
        connect(&search, &GoodsSearch::found, this, [&](const LedgerRows &rows) {
            // Rows count only while the current name is pvc. When fromFoundRows is set, the older
            // search's first batch starts the newer one from inside the found handler.
            if (search.goodsName() == u"pvc"_s)
                newerRows << rows;
            else if (fromFoundRows)
                search.start(u"pvc"_s);
        });
        QSignalSpy finished(&search, &GoodsSearch::finished);
        search.start(u"钢管"_s);
        // Started straight after the older search with no turn of the event loop between them, so
        // the older has read nothing yet.
        if (!fromFoundRows)
            search.start(u"pvc"_s);
        // Waits up to 5 s for the finish. The extra 50 ms lets a second finish or late rows from
        // the dropped search arrive and be counted.
        QVERIFY(finished.wait(5000));
        QTest::qWait(50); // nothing more may come
        // One finish, and a successful one: the dropped older search sends no finish of its own.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), true);
        // Two batches, one per table in pending-then-approved order, each holding only that
        // table's pvc line. PVC管 matches without regard to case.
        QCOMPARE(newerRows.size(), 2);
        QCOMPARE(newerRows.at(0).table, LedgerTable::PendingLines);
        QCOMPARE(newerRows.at(0).ids, QList<qint64>{pendingPvc});
        QCOMPARE(newerRows.at(1).table, LedgerTable::ApprovedLines);
        QCOMPARE(newerRows.at(1).ids, QList<qint64>{approvedPvc});
    }

    void correctionFailure_data() { addBackendRows(); }
    // A store that refuses the update leaves the line exactly as it was.
    void correctionFailure()
    {
        QFETCH(Backend, backend);
        PurchasingFixture ledger(backend);
        const qint64 id = ledger.insertLine(
            LedgerTable::PendingLines, {u"商品名称=铁钉"_s, u"商品数量=2"_s, u"审批签名=未审批"_s});
        const QStringList before = ledger.storedLine(LedgerTable::PendingLines, id);
        // The fixture rejects UPDATE on the pending table. The error it causes carries "refused by
        // the test", which the next check looks for.
        ledger.refuse(u"UPDATE"_s, LedgerTable::PendingLines);
        PurchaseLine boxes;
        boxes.site = u"甲"_s;
        boxes.goodsName = u"铜线"_s;
        boxes.quantity = u"9"_s;
        QString error;
        QCOMPARE(correctLine(ledger.data.shared, LedgerTable::PendingLines, id, boxes, &error),
                 CorrectionOutcome::Failed);
        QVERIFY2(error.contains(u"refused by the test"_s), qPrintable(error));
        // The stored values, read the same way, equal those before the failed update.
        QCOMPARE(ledger.storedLine(LedgerTable::PendingLines, id), before);
        // With the refusal still set, an ID that names no line gives Missing, not Failed.
        QCOMPARE(correctLine(ledger.data.shared, LedgerTable::PendingLines, id + 1, boxes, &error),
                 CorrectionOutcome::Missing);
    }

    void removal_data()
    {
        // meanwhile tells what happens to the line between the list read and the removal. It is
        // either nothing, an emptied goods name, a deletion, or a refusal of DELETE.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("shownGoods");
        QTest::addColumn<RemovalOutcome>("outcome");
        for (const auto &[name, backend] : backends()) {
            // Each row label starts with the backend's name, so rows stay unique across backends.
            const auto row = [&, name = name](const char *step) -> QTestData & {
                return QTest::newRow((name + ' ' + step).constData()) << backend;
            };
            row("as shown") << QString() << u"铁钉"_s << RemovalOutcome::Removed;
            // The goods name is NULL and the list showed it empty, so the two match and the line
            // goes.
            row("without goods name") << u"UPDATE"_s << QString() << RemovalOutcome::Removed;
            // The list showed 铁钉 but the store now holds NULL, so the line stays and the outcome
            // is Gone.
            row("corrected meanwhile") << u"UPDATE"_s << u"铁钉"_s << RemovalOutcome::Gone;
            // A line already deleted is reported as Gone, not as a failure.
            row("removed meanwhile") << u"DELETE"_s << u"铁钉"_s << RemovalOutcome::Gone;
            row("refused") << u"refuse"_s << u"铁钉"_s << RemovalOutcome::Failed;
        }
    }
    // The line of the ID goes, and only while it still holds the goods the list showed; any other
    // line stays, and so does this one when it changed since the list was read.
    void removal()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, meanwhile);
        QFETCH(QString, shownGoods);
        QFETCH(RemovalOutcome, outcome);
        PurchasingFixture ledger(backend);
        const LedgerTable pending = LedgerTable::PendingLines;
        // Both lines hold the same goods, so matching on goods alone would take both. other must
        // stay, which shows the ID is matched too.
        const qint64 id = ledger.insertLine(pending, {u"商品名称=铁钉"_s, u"审批签名=未审批"_s});
        const qint64 other = ledger.insertLine(pending, {u"商品名称=铁钉"_s});
        // Quoted through SqlDialect so the same statement runs on every backend.
        const QString table = SqlDialect::quoted(tableName(pending));
        if (meanwhile == u"UPDATE"_s) {
            // The goods name emptied: by another workstation since the list was read, or before,
            // so the list shows it empty.
            QVERIFY(ledger.data.shared.execute(
                u"UPDATE %1 SET \"商品名称\" = NULL WHERE \"ID\" = ?"_s.arg(table), {id}));
        } else if (meanwhile == u"DELETE"_s) {
            QVERIFY(
                ledger.data.shared.execute(u"DELETE FROM %1 WHERE \"ID\" = ?"_s.arg(table), {id}));
        } else if (meanwhile == u"refuse"_s) {
            ledger.refuse(u"DELETE"_s, pending);
        }
        // The line remains unless it was removed, except in the DELETE case, where it went
        // beforehand. For example, refuse gives Failed and stays = true, while DELETE gives Gone
        // and stays = false.
        const bool stays = outcome != RemovalOutcome::Removed && meanwhile != u"DELETE"_s;

        QString error;
        QCOMPARE(removePendingLine(ledger.data.shared, id, shownGoods, &error), outcome);

        // Only a Failed outcome carries the refusal text. Gone and Removed leave no refusal in the
        // error.
        QCOMPARE(error.contains(u"refused by the test"_s), outcome == RemovalOutcome::Failed);
        QList<qint64> left;
        for (const QString &stored : ledger.rows(pending, {u"ID"_s}))
            left << stored.toLongLong();
        QCOMPARE(left, stays ? (QList<qint64>{id, other}) : QList<qint64>{other});
    }

    // Runs once for each backend row.
    void units_data() { addBackendRows(); }
    void units()
    {
        QFETCH(Backend, backend);
        PurchasingFixture ledger(backend);
        // Approved lines carry a repeat of 盒, an empty unit, and Box and box differing only in
        // case.
        for (const QString &unit : {u"盒"_s, u"根"_s, QString(), u"盒"_s, u"Box"_s, u"box"_s})
            ledger.insertLine(LedgerTable::ApprovedLines, {u"商品单位="_s + unit});
        ledger.insertLine(LedgerTable::PendingLines, {u"商品单位=米"_s});
        QStringList units;
        QString error;
        QVERIFY2(readUnits(ledger.data.shared, &units, &error), qPrintable(error));
        // Units come from approved lines only, so the pending 米 is absent. Each unit appears once,
        // in first-stored order, and the empty unit is dropped. Box and box stay apart.
        QCOMPARE(units, (QStringList{u"盒"_s, u"根"_s, u"Box"_s, u"box"_s}));
    }

    // The chime is a complete PCM WAV of the promised shape.
    void chime()
    {
        const QByteArray wav = confirmationChime();
        QVERIFY(wav.startsWith("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        // Reads the little-endian 32-bit value at a byte offset of the header.
        const auto word = [&wav](int at) {
            return qFromLittleEndian<quint32>(wav.constData() + at);
        };
        // The RIFF size at offset 4 is the file size less the 8 bytes before it.
        QCOMPARE(word(4), quint32(wav.size() - 8));
        QCOMPARE(word(24), quint32(22050));
        // The data size at offset 40 is the size less a 44-byte header, so the samples run to the
        // end of the file.
        QCOMPARE(word(40), quint32(wav.size() - 44));
        // Divides by 2 bytes per sample and by the 22050 rate. The 0.2–0.5 s bounds therefore
        // allow between 8820 and 22050 data bytes, both excluded.
        const double seconds = (wav.size() - 44) / 2.0 / 22050;
        QVERIFY2(seconds > 0.2 && seconds < 0.5, qPrintable(QString::number(seconds)));
    }
    // Each change to a line writes one row into the trail with it: the line's ID, site and the
    // values it changed as the store keeps them, before and after.
    void lineChangeWritesOneTrailRow_data()
    {
        // Each row gives the backend, the change as the label's first word, the table holding the
        // starting line, the expected trail row and its fields as column|before|after.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("change");
        QTest::addColumn<LedgerTable>("table");
        QTest::addColumn<QString>("expectedRow");
        QTest::addColumn<QStringList>("expectedFields");
        const LedgerTable pending = LedgerTable::PendingLines;
        const LedgerTable approved = LedgerTable::ApprovedLines;
        const auto expected = [](AuditAction action, LedgerTable table, const QString &id) {
            // Every expected row names the operator the test sets and site 甲. Only the action,
            // table and line ID vary.
            return expectedTrailRow(u"录入员"_s, action, tableName(table), id, {}, u"甲"_s, 1);
        };
        // A correction lists only the columns whose stored value changes. Site 甲 is the same on
        // both sides, the CD编号 and the signature are untouched, and the remark 旧 becomes empty.
        const QStringList corrected = {u"入库日期||2024-05-06 00:00:00"_s,
                                       u"CD单号||CD88"_s,
                                       u"商品名称|铁钉|铜线"_s,
                                       u"商品单位||卷"_s,
                                       u"商品数量|2|9"_s,
                                       u"采购单价||2"_s,
                                       u"采购金额||18.00"_s,
                                       u"备注|旧|"_s,
                                       u"变更日期||2024-05-03 00:00:00"_s};
        for (const auto &[name, backend] : backends()) {
            const auto row = [&, name = name, backend = backend](const char *change,
                                                                 LedgerTable table) -> QTestData & {
                // The label's first word, entry, correction or removal, picks the branch the test
                // takes.
                return QTest::newRow((name + ' ' + change).constData())
                       << backend << QString::fromLatin1(change).section(u' ', 0, 0) << table;
            };
            // The starting line took ID 1, so the entry is ID 2. Its fields go from empty to the
            // typed values, plus the 未审批 signature the entry sets.
            row("entry of a pending line", pending)
                << expected(AuditAction::Entry, pending, u"2"_s)
                << QStringList{u"仓库名称||甲"_s,     u"入库日期||2024-05-06 00:00:00"_s,
                               u"CD单号||CD88"_s,     u"商品名称||铜线"_s,
                               u"商品单位||卷"_s,     u"商品数量||9"_s,
                               u"采购单价||2"_s,      u"采购金额||18.00"_s,
                               u"审批签名||未审批"_s, u"变更日期||2024-05-03 00:00:00"_s};
            row("correction of a pending line", pending)
                << expected(AuditAction::Correction, pending, u"1"_s) << corrected;
            row("correction of an approved line", approved)
                << expected(AuditAction::Correction, approved, u"1"_s) << corrected;
            // A removal lists each stored value of the line going to empty, including the
            // signature stored as 未审批.
            row("removal of a pending line", pending)
                << expected(AuditAction::Deletion, pending, u"1"_s)
                << QStringList{u"仓库名称|甲|"_s, u"CD编号|CD000007|"_s, u"商品名称|铁钉|"_s,
                               u"商品数量|2|"_s,  u"备注|旧|"_s,         u"审批签名|未审批|"_s};
        }
    }
    void lineChangeWritesOneTrailRow()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, change);
        QFETCH(LedgerTable, table);
        QFETCH(QString, expectedRow);
        QFETCH(QStringList, expectedFields);
        PurchasingFixture ledger(backend);
        Database &database = ledger.data.shared;
        // The operator is set after the starting line is stored. Since the trail must hold just
        // one row, that insert writes no trail row of its own.
        const qint64 id = storedNails(ledger, table);
        database.setOperator(u"录入员"_s);

        QString error;
        if (change == u"entry"_s) {
            qint64 added = 0;
            QVERIFY2(addPendingLine(database, typedWire(), &added, &error), qPrintable(error));
        } else if (change == u"correction"_s) {
            QCOMPARE(correctLine(database, table, id, typedWire(), &error),
                     CorrectionOutcome::Corrected);
        } else {
            // Only pending lines are removed, so removal rows always use the pending table.
            QCOMPARE(removePendingLine(database, id, u"铁钉"_s, &error), RemovalOutcome::Removed);
        }

        const QList<AuditRecord> trail = trailRows(database);
        QCOMPARE(trail.size(), 1);
        QCOMPARE(trailRowText(trail.first()), expectedRow);
        QCOMPARE(trailFieldTexts(trail.first()), expectedFields);
    }

    // A change refused or failed writes no row, and a row the trail refuses undoes the change.
    void refusedLineChangeWritesNoTrailRow_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("change");
        // The statement is split at the first blank into the verb and the table to refuse. An
        // empty value refuses nothing, and the change fails on its own.
        QTest::addColumn<QString>("refusedStatement"); // "INSERT 审计记录", "UPDATE 采购出入库"
        for (const auto &[name, backend] : backends()) {
            const auto row = [&, name = name, backend = backend](
                                 const char *label, const char *change) -> QTestData & {
                return QTest::newRow((name + ' ' + label).constData())
                       << backend << QString::fromLatin1(change);
            };
            // Corrects id + 1, where no line stands, giving Missing.
            row("correction of a missing line", "correct missing") << QString();
            // The shown goods are 铜线 while the store holds 铁钉, so the outcome is Gone.
            row("removal of a line changed meanwhile", "remove changed") << QString();
            // A 300-character remark is too long for its column, so the entry fails without any
            // refusal.
            row("entry too long for the table", "enter too long") << QString();
            row("correction the store refuses", "correct") << u"UPDATE 采购出入库"_s;
            row("removal the store refuses", "remove") << u"DELETE 采购出入库"_s;
            // When the trail insert is refused, the line change must be undone as well, since the
            // tables are compared with the snapshot.
            row("entry whose trail row is refused", "enter") << u"INSERT 审计记录"_s;
            row("correction whose trail row is refused", "correct") << u"INSERT 审计记录"_s;
            row("removal whose trail row is refused", "remove") << u"INSERT 审计记录"_s;
        }
    }
    void refusedLineChangeWritesNoTrailRow()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, change);
        QFETCH(QString, refusedStatement);
        PurchasingFixture ledger(backend);
        Database &database = ledger.data.shared;
        const qint64 id = storedNails(ledger, LedgerTable::PendingLines);
        if (!refusedStatement.isEmpty())
            ledger.refuse(refusedStatement.section(u' ', 0, 0), refusedStatement.section(u' ', 1));
        // The snapshot is taken after the refusal is set and before the change.
        const QStringList before = bothTables(ledger);

        QString error;
        PurchaseLine typed = typedWire();
        if (change == u"enter too long"_s)
            typed.remark = QString(300, u'长');
        if (change.startsWith(u"enter"_s)) {
            qint64 added = 0;
            QVERIFY(!addPendingLine(database, typed, &added, &error));
        } else if (change.startsWith(u"correct"_s)) {
            QCOMPARE(correctLine(database, LedgerTable::PendingLines,
                                 change.endsWith(u"missing"_s) ? id + 1 : id, typed, &error),
                     change.endsWith(u"missing"_s) ? CorrectionOutcome::Missing
                                                   : CorrectionOutcome::Failed);
        } else {
            QCOMPARE(removePendingLine(database, id,
                                       change.endsWith(u"changed"_s) ? u"铜线"_s : u"铁钉"_s,
                                       &error),
                     change.endsWith(u"changed"_s) ? RemovalOutcome::Gone : RemovalOutcome::Failed);
        }
        // The error names the refusal exactly when a statement was refused. The failures that need
        // no refusal leave no such text.
        QCOMPARE(error.contains(u"refused by the test"_s), !refusedStatement.isEmpty());
        QCOMPARE(bothTables(ledger), before);
        // No failed or undone change leaves a trail row behind.
        QCOMPARE(trailRows(database).size(), 0);
    }
};

// Generates main for the test class. The .moc include builds the Q_OBJECT class declared in this
// file.
QTEST_MAIN(PurchasingRulesTest)
#include "tst_purchasing_rules.moc"
