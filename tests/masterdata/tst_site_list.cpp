/*
 * Checks readSiteNames on every backend. It replaces the given list with the distinct, non-empty
 * site names in table order. When the site table is gone, it returns false, empties the list and
 * puts the table's name in lastError.
 */
#include "data/record_set.h"
#include "ledger_fixture.h"
#include "masterdata/site_list.h"

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

class TestSiteList : public QObject {
    Q_OBJECT

private slots:
    void distinctNamesInTableOrder_data();
    void distinctNamesInTableOrder();
    void storeFailureIsReported();
};

void TestSiteList::distinctNamesInTableOrder_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

void TestSiteList::distinctNamesInTableOrder()
{
    QFETCH(Backend, backend);
    LedgerFixture fixture(backend);
    // A rename onto another site's name leaves a name twice; an imported row may have none.
    for (const QString &name : {u"翡翠湾"_s, u"李's 工地"_s, u"澄溪苑一期"_s, QString(),
                                u"李's 工地"_s, u"翡翠湾 "_s, u"O'Hara"_s, u"翡翠湾"_s}) {
        fixture.insert(LedgerTable::Sites, {u"仓库名称B"_s}, {name});
    }
    // Prefilled so that the comparison shows the list is replaced rather than appended to.
    QStringList names{u"left over"_s};

    QVERIFY2(readSiteNames(fixture.data.shared, &names),
             qPrintable(fixture.data.shared.lastError()));

    // Of the eight rows, the repeated 翡翠湾 and 李's 工地 and the empty name are dropped, and a name's
    // first appearance fixes its place; 翡翠湾 with a trailing blank counts as a name of its own.
    QCOMPARE(names, (QStringList{u"翡翠湾"_s, u"李's 工地"_s, u"澄溪苑一期"_s, u"翡翠湾 "_s,
                                 u"O'Hara"_s}));
}

void TestSiteList::storeFailureIsReported()
{
    LedgerFixture fixture(Backend::Sqlite);
    fixture.insert(LedgerTable::Sites, {u"仓库名称B"_s}, {u"翡翠湾"_s});
    QVERIFY(fixture.data.shared.execute(u"DROP TABLE \"仓库添加名称\""_s));
    QStringList names{u"left over"_s};

    QVERIFY(!readSiteNames(fixture.data.shared, &names));
    QVERIFY(names.isEmpty());
    QVERIFY(fixture.data.shared.lastError().contains(u"仓库添加名称"_s));
}

QTEST_MAIN(TestSiteList)
#include "tst_site_list.moc"
