#include "approval/sliced_line_read.h"
#include "ledger_fixture.h"

#include <QSignalSpy>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

// The read of a site's lines a slice at a time, two lines a statement and one statement a turn,
// so that every read spans several turns of the event loop.
class SlicedLineReadTest : public QObject {
    Q_OBJECT

private slots:
    void readsEachLineOnceInIdOrder_data() { addBackendRows(); }
    void readsEachLineOnceInIdOrder();
    void newerReadDropsTheOlder();
    void failureMidwayStopsTheRead_data() { addBackendRows(); }
    void failureMidwayStopsTheRead();
};

namespace {

// Seven lines of 一号库 between lines of 二号库, with the IDs of each site's lines.
struct TwoSites : LedgerFixture {
    explicit TwoSites(Backend backend) : LedgerFixture(backend)
    {
        for (int i = 0; i < 10; ++i) {
            const QString site = i % 3 == 1 ? u"二号库"_s : u"一号库"_s;
            insert(LedgerTable::PendingLines, {u"仓库名称"_s, u"商品名称"_s},
                   {site, u"货%1"_s.arg(i)});
        }
        for (const QString &row : rows(LedgerTable::PendingLines, {u"ID"_s, u"仓库名称"_s})) {
            const QStringList parts = row.split(u'|');
            (parts.at(1) == u"一号库"_s ? first : second) << parts.at(0).toLongLong();
        }
    }

    static QString selection()
    {
        return u"SELECT \"ID\", \"商品名称\" FROM \"采购出入库\" WHERE \"仓库名称\" = ?"_s;
    }

    SlicedLineRead::RowTaker collect(QList<qint64> *ids)
    {
        return [ids](const QSqlQuery &row) {
            ids->append(row.value(0).toLongLong());
        };
    }

    QList<qint64> first;
    QList<qint64> second;
};

} // namespace

void SlicedLineReadTest::readsEachLineOnceInIdOrder()
{
    QFETCH(Backend, backend);
    TwoSites ledger(backend);
    SlicedLineRead read(ledger.data.shared, nullptr, 2, 0);
    QSignalSpy slices(&read, &SlicedLineRead::rowsRead);
    QList<qint64> ids;
    read.start(TwoSites::selection(), {u"一号库"_s}, ledger.collect(&ids));
    // The first slice is read at once, the rest between events.
    QCOMPARE(ids, ledger.first.mid(0, 2));
    QVERIFY(read.isRunning());
    QTRY_VERIFY(!read.isRunning());
    QCOMPARE(ids, ledger.first);
    QCOMPARE(slices.size(), 4);

    // What is left is read at once when a caller needs every line.
    ids.clear();
    read.start(TwoSites::selection(), {u"二号库"_s}, ledger.collect(&ids));
    QVERIFY(read.finish());
    QVERIFY(!read.isRunning());
    QCOMPARE(ids, ledger.second);
}

void SlicedLineReadTest::newerReadDropsTheOlder()
{
    TwoSites ledger(Backend::Sqlite);
    SlicedLineRead read(ledger.data.shared, nullptr, 2, 0);
    QList<qint64> older;
    QList<qint64> newer;
    read.start(TwoSites::selection(), {u"一号库"_s}, ledger.collect(&older));
    read.start(TwoSites::selection(), {u"二号库"_s}, ledger.collect(&newer));
    QTRY_VERIFY(!read.isRunning());
    QCOMPARE(older, ledger.first.mid(0, 2));
    QCOMPARE(newer, ledger.second);

    read.start(TwoSites::selection(), {u"一号库"_s}, ledger.collect(&older));
    read.cancel();
    QTest::qWait(20);
    QCOMPARE(older, ledger.first.mid(0, 2) + ledger.first.mid(0, 2));
}

void SlicedLineReadTest::failureMidwayStopsTheRead()
{
    QFETCH(Backend, backend);
    TwoSites ledger(backend);
    SlicedLineRead read(ledger.data.shared, nullptr, 2, 0);
    QSignalSpy failures(&read, &SlicedLineRead::failed);
    QList<qint64> ids;
    read.start(TwoSites::selection(), {u"一号库"_s}, ledger.collect(&ids));
    QVERIFY(ledger.data.shared.execute(u"DROP TABLE \"采购出入库\""_s));
    QTRY_COMPARE(failures.size(), 1);
    QVERIFY(!failures.first().first().toString().isEmpty());
    QVERIFY(!read.isRunning());
    QCOMPARE(ids, ledger.first.mid(0, 2));
    QVERIFY(!read.finish());
}

QTEST_MAIN(SlicedLineReadTest)
#include "tst_sliced_line_read.moc"
