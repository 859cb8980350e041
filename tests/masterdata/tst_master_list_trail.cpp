/*
 * Checks that every change to the sites, print headers and remitters master lists writes its audit
 * trail row together with the change itself. MasterListFixture seeds each backend with the same
 * rows. Each MasterChange makes one store call on the fixture's DataComponents, and trailLines
 * reads back what was written. eachChangeWritesItsRow compares the trail for eight changes that
 * succeed, and expects an empty trail for changes that are refused or cancelled.
 * aChangeFailsWithItsRow runs the same eight changes after refuseTrailRows and expects each to
 * fail, leaving the lists and the lines untouched.
 */
#include "ledger_fixture.h"
#include "masterdata/print_header_store.h"
#include "masterdata/remitter_store.h"
#include "masterdata/site_store.h"
#include "trail_rows.h"

#include <QTest>
#include <functional>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// A change to a master list, made on the fixture's connections, and what it came to.
using MasterChange = std::function<ChangeResult(DataComponents &)>;

// The operator set on the shared connection before a change. line() puts it in every expected
// trail row, so a row written under any other name fails the comparison.
const QString clerk = u"文员"_s;

// These columns are used both to seed the tables and to read them back in everything(), so written
// and compared values share one column order.
const QStringList siteColumns{u"仓库名称B"_s, u"RD单号"_s};
const QStringList headerColumns{u"抬头选项"_s, u"收货单位"_s,   u"送货单位"_s,   u"联系人"_s,
                                u"电话"_s,     u"购买方名称"_s, u"销售方名称"_s, u"抬头选项B"_s};
const QStringList remitterColumns{u"序号"_s, u"姓名"_s};

// Two sites, the first with lines on both line tables; a row with a statement header and an
// invoice header; two remitters, the first named by a remittance.
class MasterListFixture : public LedgerFixture {
public:
    // Each test row builds its own fixture, so no row sees another row's changes. 一号工地 is named by
    // three lines, two pending and one approved. That makes it the site in use and gives its
    // rename a count of 3. The line naming 别的工地 matches no seeded site and must stay untouched.
    explicit MasterListFixture(Backend backend) : LedgerFixture(backend)
    {
        insert(LedgerTable::Sites, siteColumns, {u"一号工地"_s, u"RD000001"_s});
        insert(LedgerTable::Sites, siteColumns, {u"二号工地"_s, u"RD000002"_s});
        for (LedgerTable lines :
             {LedgerTable::PendingLines, LedgerTable::PendingLines, LedgerTable::ApprovedLines})
            insert(lines, {u"仓库名称"_s}, {u"一号工地"_s});
        insert(LedgerTable::PendingLines, {u"仓库名称"_s}, {u"别的工地"_s});
        // One row carries a statement header (送货单A) and an invoice header (发票A). Its empty 联系人 and
        // 销售方名称 values are why neither column appears in the trail when the row is deleted.
        insert(
            LedgerTable::PrintHeaders, headerColumns,
            {u"送货单A"_s, u"甲"_s, u"乙"_s, QString(), u"123"_s, u"丙"_s, QString(), u"发票A"_s});
        insert(LedgerTable::Remitters, remitterColumns, {u"D001"_s, u"王建国"_s});
        insert(LedgerTable::Remitters, remitterColumns, {u"D002"_s, u"李秀英"_s});
        // This remittance names 王建国, which is what makes deleting remitter D001 a refused change.
        insert(LedgerTable::Remittances, {u"人民币编号"_s, u"汇款人"_s, u"现金"_s},
               {u"RMB00001"_s, u"王建国"_s, u"100"_s});
    }

    // Every row the master lists and the lines' site names hold, to see that nothing changed.
    QStringList everything()
    {
        // Lines are read by their site column alone, which is where an unwanted rename would show.
        return rows(LedgerTable::Sites, siteColumns) +
               rows(LedgerTable::PendingLines, {u"仓库名称"_s}) +
               rows(LedgerTable::ApprovedLines, {u"仓库名称"_s}) +
               rows(LedgerTable::PrintHeaders, headerColumns) +
               rows(LedgerTable::Remitters, remitterColumns);
    }
};

// Confirmation callback that accepts, passed to the deletions that are meant to go through.
bool yes()
{
    return true;
}

// The padded name checks that the trail records the trimmed one. The expected row holds 三号工地 with
// ID 3 and number RD000003, following the two seeded sites.
ChangeResult siteAdded(DataComponents &data)
{
    return addSite(data, u" 三号工地 "_s);
}

ChangeResult siteRenamed(DataComponents &data)
{
    return renameSite(data, u"一号工地"_s, u"一号新工地"_s);
}

// Site 2 is named by no line, so its deletion goes through. The trail row keeps its old name and
// number, with empty after-values.
ChangeResult siteDeleted(DataComponents &data)
{
    return deleteSite(data, {2, u"二号工地"_s, u"RD000002"_s}, yes);
}

// 电话 is left empty, so the expected trail lists only the four columns given a value. The new row's
// ID is 2, following the one seeded header row.
ChangeResult statementHeaderAdded(DataComponents &data)
{
    return addPrintHeader(data, HeaderKind::Statement,
                          {u"送货单B"_s, {u"丁"_s, u"戊"_s, u"小王"_s, QString()}});
}

// Only 收货单位 differs from the stored row (甲 to 丁), so the expected trail holds that one field. 联系人
// stays empty and 电话 stays 123.
ChangeResult statementHeaderChanged(DataComponents &data)
{
    return changePrintHeader(data, HeaderKind::Statement, u"送货单A"_s,
                             {u"送货单A"_s, {u"丁"_s, u"乙"_s, QString(), u"123"_s}});
}

// Deleting by the invoice name removes the whole stored row. The trail therefore lists every
// non-empty column, the statement columns included.
ChangeResult invoiceHeaderDeleted(DataComponents &data)
{
    return deletePrintHeader(data, HeaderKind::Invoice, u"发票A"_s, yes);
}

ChangeResult remitterAdded(DataComponents &data)
{
    return addRemitter(data, u"陈静"_s);
}

// D002 is named by no remittance, so its deletion goes through.
ChangeResult remitterDeleted(DataComponents &data)
{
    return deleteRemitter(data, {2, u"D002"_s, u"李秀英"_s}, yes);
}

// Builds one expected trail row for clerk. Each AuditFields entry is a column, its value before
// and its value after; an empty value means nothing on that side.
QString line(AuditAction action, const QString &table, const QString &id, const QString &site,
             qint64 count, const AuditFields &fields)
{
    return trailLine(action, clerk, table, id, site, count, fields);
}

} // namespace

// Registers the std::function type so QTest::addColumn and QFETCH can carry a change as test data.
Q_DECLARE_METATYPE(MasterChange)

class MasterListTrailTest : public QObject {
    Q_OBJECT

private slots:
    void eachChangeWritesItsRow_data();
    void eachChangeWritesItsRow();
    void aChangeFailsWithItsRow_data();
    void aChangeFailsWithItsRow();
};

void MasterListTrailTest::eachChangeWritesItsRow_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<MasterChange>("change");
    QTest::addColumn<QStringList>("trail");

    // The table names that the expected trail rows carry, one for each master list.
    const QString sites = u"仓库添加名称"_s;
    const QString headers = u"打印文本抬头添加"_s;
    const QString remitters = u"汇款姓名录入"_s;
    // Confirmation callback that declines, used for the cancelled deletion.
    const auto no = [] {
        return false;
    };
    // Changes the stores must turn down, or that have nothing to do. Each is expected to write no
    // trail row.
    const QList<QPair<const char *, MasterChange>> refused{
        {"site without a name",
         [](DataComponents &data) {
             return addSite(data, u" "_s);
         }},
        {"site name taken",
         [](DataComponents &data) {
             return addSite(data, u"二号工地"_s);
         }},
        {"site renamed to nothing",
         [](DataComponents &data) {
             return renameSite(data, u"一号工地"_s, QString());
         }},
        {"site renamed to its name",
         [](DataComponents &data) {
             return renameSite(data, u"一号工地"_s, u"一号工地"_s);
         }},
        {"missing site renamed",
         [](DataComponents &data) {
             return renameSite(data, u"三号工地"_s, u"新"_s);
         }},
        {"site in use deleted",
         [](DataComponents &data) {
             // Site 1 still has lines, so the deletion is expected to write nothing even with the
             // question answered yes.
             return deleteSite(data, {1, u"一号工地"_s, u"RD000001"_s}, yes);
         }},
        {"site deletion cancelled",
         [no](DataComponents &data) {
             return deleteSite(data, {2, u"二号工地"_s, u"RD000002"_s}, no);
         }},
        {"site without a number deleted",
         [](DataComponents &data) {
             // The site's number is empty here; the case expects no trail row.
             return deleteSite(data, {2, u"二号工地"_s, {}}, yes);
         }},
        {"header without a name",
         [](DataComponents &data) {
             return addPrintHeader(data, HeaderKind::Statement, {QString(), {u"丁"_s}});
         }},
        {"header name taken",
         [](DataComponents &data) {
             // 发票A is already stored as an invoice header.
             return addPrintHeader(data, HeaderKind::Invoice, {u"发票A"_s, {}});
         }},
        {"missing header changed",
         [](DataComponents &data) {
             // 送货单A exists only as a statement header, so no invoice header of that name is found.
             return changePrintHeader(data, HeaderKind::Invoice, u"送货单A"_s, {u"发票B"_s, {}});
         }},
        {"missing header deleted",
         [](DataComponents &data) {
             // 发票A exists only as an invoice header, so no statement header of that name is found.
             return deletePrintHeader(data, HeaderKind::Statement, u"发票A"_s, yes);
         }},
        {"remitter without a name",
         [](DataComponents &data) {
             return addRemitter(data, u" "_s);
         }},
        {"remitter name taken",
         [](DataComponents &data) {
             return addRemitter(data, u"李秀英"_s);
         }},
        {"remitter named by a remittance deleted",
         [](DataComponents &data) {
             return deleteRemitter(data, {1, u"D001"_s, u"王建国"_s}, yes);
         }},
        {"remitter not chosen deleted",
         [](DataComponents &data) {
             // A default-constructed remitter stands for none chosen.
             return deleteRemitter(data, {}, yes);
         }},
    };
    // Every case is added once per backend and labelled with the backend's name, so all backends
    // must produce identical trails.
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        QTest::addRow("%s: site added", l)
            << backend << MasterChange(siteAdded)
            << QStringList{
                   line(AuditAction::SiteAdded, sites, u"3"_s, u"三号工地"_s, 1,
                        {{u"仓库名称B"_s, {}, u"三号工地"_s}, {u"RD单号"_s, {}, u"RD000003"_s}})};
        // One row for the site and its three lines, with the lines' column beside the site's.
        QTest::addRow("%s: site renamed", l)
            << backend << MasterChange(siteRenamed)
            << QStringList{line(AuditAction::SiteRenamed, sites, u"1"_s, u"一号新工地"_s, 3,
                                {{u"仓库名称B"_s, u"一号工地"_s, u"一号新工地"_s},
                                 {u"仓库名称"_s, u"一号工地"_s, u"一号新工地"_s}})};
        QTest::addRow("%s: site deleted", l)
            << backend << MasterChange(siteDeleted)
            << QStringList{
                   line(AuditAction::SiteDeleted, sites, u"2"_s, u"二号工地"_s, 1,
                        {{u"仓库名称B"_s, u"二号工地"_s, {}}, {u"RD单号"_s, u"RD000002"_s, {}}})};
        QTest::addRow("%s: header added", l)
            << backend << MasterChange(statementHeaderAdded)
            << QStringList{line(AuditAction::HeaderChanged, headers, u"2"_s, {}, 1,
                                {{u"抬头选项"_s, {}, u"送货单B"_s},
                                 {u"收货单位"_s, {}, u"丁"_s},
                                 {u"送货单位"_s, {}, u"戊"_s},
                                 {u"联系人"_s, {}, u"小王"_s}})};
        QTest::addRow("%s: header changed", l)
            << backend << MasterChange(statementHeaderChanged)
            << QStringList{line(AuditAction::HeaderChanged, headers, u"1"_s, {}, 1,
                                {{u"收货单位"_s, u"甲"_s, u"丁"_s}})};
        // The whole row goes, the statement header with the invoice header.
        QTest::addRow("%s: header deleted", l)
            << backend << MasterChange(invoiceHeaderDeleted)
            << QStringList{line(AuditAction::HeaderChanged, headers, u"1"_s, {}, 1,
                                {{u"抬头选项"_s, u"送货单A"_s, {}},
                                 {u"收货单位"_s, u"甲"_s, {}},
                                 {u"送货单位"_s, u"乙"_s, {}},
                                 {u"电话"_s, u"123"_s, {}},
                                 {u"购买方名称"_s, u"丙"_s, {}},
                                 {u"抬头选项B"_s, u"发票A"_s, {}}})};
        QTest::addRow("%s: remitter added", l)
            << backend << MasterChange(remitterAdded)
            << QStringList{line(AuditAction::RemitterChanged, remitters, u"3"_s, {}, 1,
                                {{u"序号"_s, {}, u"D003"_s}, {u"姓名"_s, {}, u"陈静"_s}})};
        QTest::addRow("%s: remitter deleted", l)
            << backend << MasterChange(remitterDeleted)
            << QStringList{line(AuditAction::RemitterChanged, remitters, u"2"_s, {}, 1,
                                {{u"序号"_s, u"D002"_s, {}}, {u"姓名"_s, u"李秀英"_s, {}}})};
        // All refused changes share one expectation: an empty trail.
        for (const auto &[kind, change] : refused)
            QTest::addRow("%s: %s", l, kind) << backend << change << QStringList();
    }
}

// Each change to a master list writes one row of the trail under the connection's operator,
// with the values before and after as stored; a change refused, cancelled or with nothing to do
// writes none.
void MasterListTrailTest::eachChangeWritesItsRow()
{
    QFETCH(Backend, backend);
    QFETCH(MasterChange, change);
    QFETCH(QStringList, trail);
    MasterListFixture fixture(backend);
    // The operator must be set before the change so that the trail row carries clerk.
    fixture.data.shared.setOperator(clerk);

    // The ChangeResult is not checked here; the trail alone decides the case.
    change(fixture.data);

    QCOMPARE(trailLines(fixture.data.shared), trail);
}

void MasterListTrailTest::aChangeFailsWithItsRow_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<MasterChange>("change");
    const QList<QPair<const char *, MasterChange>> changes{
        {"site added", siteAdded},
        {"site renamed", siteRenamed},
        {"site deleted", siteDeleted},
        {"header added", statementHeaderAdded},
        {"header changed", statementHeaderChanged},
        {"header deleted", invoiceHeaderDeleted},
        {"remitter added", remitterAdded},
        {"remitter deleted", remitterDeleted},
    };
    for (const auto &[label, backend] : backends()) {
        for (const auto &[kind, change] : changes)
            QTest::addRow("%s: %s", label.constData(), kind) << backend << change;
    }
}

// Where the trail's row cannot be written, the change fails with the store's words and the
// lists and lines stay as they were.
void MasterListTrailTest::aChangeFailsWithItsRow()
{
    QFETCH(Backend, backend);
    QFETCH(MasterChange, change);
    MasterListFixture fixture(backend);
    // The snapshot is taken before trail rows are refused, so it holds the seeded state.
    const QStringList before = fixture.everything();
    // From here every attempt to write a trail row fails with a message containing "refused by the
    // test", which the change must pass on.
    refuseTrailRows(fixture.data.shared);

    const ChangeResult result = change(fixture.data);

    QCOMPARE(result.outcome, ChangeResult::Outcome::Failed);
    QVERIFY2(result.message.contains(u"refused by the test"_s), qPrintable(result.message));
    // The list rows and the lines' site names must match the snapshot, so the change itself did
    // not persist.
    QCOMPARE(fixture.everything(), before);
    QVERIFY(trailLines(fixture.data.shared).isEmpty());
}

QTEST_MAIN(MasterListTrailTest)
#include "tst_master_list_trail.moc"
