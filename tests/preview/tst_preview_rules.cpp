#include "preview/payment_signing.h"
#include "preview/preview_query.h"
#include "preview/preview_templates.h"
#include "purchasing_fixture.h"
#include "trail_rows.h"

#include <QTest>

Q_DECLARE_METATYPE(cxycg::PreviewTemplate)
Q_DECLARE_METATYPE(cxycg::LineCommand)
Q_DECLARE_METATYPE(cxycg::AuditAction)

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

const LedgerTable approved = LedgerTable::ApprovedLines;

// An approved line of the site, unpaid and a consumable, as an approval leaves it.
qint64 approvedLine(PurchasingFixture &fixture, const QString &site, const QString &goods,
                    const QString &approval = u"已审批"_s)
{
    return fixture.insertLine(approved, {u"仓库名称="_s + site, u"商品名称="_s + goods,
                                         u"审批签名="_s + approval, u"回款情况=未收款"_s,
                                         u"变更资产=耗材资产"_s});
}

QString stored(PurchasingFixture &fixture, qint64 id, const QString &column)
{
    return fixture.data.shared
        .scalar(u"SELECT %1 FROM %2 WHERE \"ID\" = ?"_s.arg(
                    SqlDialect::quoted(column), SqlDialect::quoted(tableName(approved))),
                {id})
        .toString();
}

// Makes the store refuse an update of the one line, as a store that fails half way through a
// signing would.
void refuseUpdateOf(PurchasingFixture &fixture, qint64 id)
{
    const QString table = SqlDialect::quoted(tableName(approved));
    QStringList sql;
    if (fixture.store.backend() == Backend::Sqlite) {
        sql << u"CREATE TRIGGER refuse_one BEFORE UPDATE ON %1 WHEN OLD.\"ID\" = %2 "
               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"_s.arg(table)
                   .arg(id);
    } else {
        sql << u"CREATE OR REPLACE FUNCTION refuse_one() RETURNS trigger LANGUAGE plpgsql AS "
               "$$ BEGIN IF OLD.\"ID\" = %1 THEN RAISE EXCEPTION 'refused by the test'; END IF; "
               "RETURN NEW; END $$"_s.arg(id)
            << u"CREATE TRIGGER refuse_one BEFORE UPDATE ON %1 FOR EACH ROW "
               "EXECUTE FUNCTION refuse_one()"_s.arg(table);
    }
    for (const QString &statement : std::as_const(sql)) {
        if (!fixture.data.shared.execute(statement))
            qFatal("cannot make the store refuse: %s", qPrintable(fixture.data.shared.lastError()));
    }
}

} // namespace

class PreviewRulesTest : public QObject {
    Q_OBJECT

private slots:
    void summary_data();
    void summary();
    void conditions();
    void signsTheListedApprovedLines_data();
    void signsTheListedApprovedLines();
    void signingWritesOnlyWhatMoves_data() { addBackendRows(); }
    void signingWritesOnlyWhatMoves();
    void onlySigningCommandsSign();
    void linesGoneMeanwhileStopNothing_data() { addBackendRows(); }
    void linesGoneMeanwhileStopNothing();
    void aFailureChangesNothing_data() { addBackendRows(); }
    void aFailureChangesNothing();
    void databaseHeldByAnotherProgram_data() { addBackendRows(); }
    void databaseHeldByAnotherProgram();
    void filterListsAreTheSitesApprovedValues_data() { addBackendRows(); }
    void filterListsAreTheSitesApprovedValues();
};

void PreviewRulesTest::summary_data()
{
    QTest::addColumn<PreviewTemplate>("chosen");
    QTest::addColumn<double>("purchase");
    QTest::addColumn<double>("sales");
    QTest::addColumn<QString>("text");
    QTest::newRow("purchase, no colon")
        << PreviewTemplate::Purchase << 12.345 << 99.0 << u"采购金额12.35元"_s;
    QTest::newRow("sales") << PreviewTemplate::Sales << 0.0 << 1234.5 << u"销售金额：1234.50元"_s;
    QTest::newRow("profit")
        << PreviewTemplate::Profit << 80.0 << 100.0
        << u"采购金额：80.00元    销售金额：100.00元    盈利金额：20.00元    利润率：20.00%"_s;
    QTest::newRow("profit at a loss")
        << PreviewTemplate::Profit << 150.0 << 100.0
        << u"采购金额：150.00元    销售金额：100.00元    盈利金额：-50.00元    利润率：-50.00%"_s;
    // Nothing sold: no margin to divide out, instead of "inf" or "nan".
    QTest::newRow("profit, nothing sold")
        << PreviewTemplate::Profit << 80.0 << 0.0
        << u"采购金额：80.00元    销售金额：0.00元    盈利金额：-80.00元    利润率：—"_s;
    QTest::newRow("no template") << PreviewTemplate::None << 1.0 << 1.0 << QString();
}

void PreviewRulesTest::summary()
{
    QFETCH(PreviewTemplate, chosen);
    QFETCH(double, purchase);
    QFETCH(double, sales);
    QFETCH(QString, text);
    QCOMPARE(previewSummary(chosen, {purchase, sales}), text);
}

void PreviewRulesTest::conditions()
{
    PreviewFilters filters;
    filters.site = u"一号库"_s;
    filters.paymentRemark = u"RMB00002"_s;
    filters.goods = u"螺丝"_s;
    filters.deliveryNumber = u"CD7"_s;
    filters.fixedAssetsOnly = true;

    const PreviewConditions all = previewConditions(filters, false);
    QCOMPARE(all.site, u"一号库"_s);
    QCOMPARE(all.approval, u"已审批"_s);
    QCOMPARE(all.paymentRemark, std::optional<QString>(u"RMB00002"_s));
    QCOMPARE(all.goodsContains, std::optional<QString>(u"螺丝"_s));
    QCOMPARE(all.deliveryNumber, std::optional<QString>(u"CD7"_s));
    QCOMPARE(all.asset, std::optional<QString>(u"固定资产"_s));

    // "读取全部": the site's approved lines, whatever the boxes hold.
    const PreviewConditions siteOnly = previewConditions(filters, true);
    QCOMPARE(siteOnly.site, u"一号库"_s);
    QCOMPARE(siteOnly.approval, u"已审批"_s);
    QVERIFY(!siteOnly.paymentRemark && !siteOnly.goodsContains && !siteOnly.deliveryNumber &&
            !siteOnly.asset);

    // Empty boxes filter nothing.
    const PreviewConditions empty =
        previewConditions({u"一号库"_s, {}, {}, {}, false, true}, false);
    QVERIFY(!empty.paymentRemark && !empty.goodsContains && !empty.deliveryNumber);
    QCOMPARE(empty.asset, std::optional<QString>(u"耗材资产"_s));
}

void PreviewRulesTest::signsTheListedApprovedLines_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<LineCommand>("command");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<AuditAction>("action");
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        QTest::addRow("%s: fixed asset", l)
            << backend << LineCommand::SignFixedAsset << u"变更资产"_s << u"固定资产"_s
            << AuditAction::AssetClass;
        QTest::addRow("%s: consumable", l)
            << backend << LineCommand::SignConsumable << u"变更资产"_s << u"耗材资产"_s
            << AuditAction::AssetClass;
        QTest::addRow("%s: paid", l) << backend << LineCommand::SignPaid << u"回款情况"_s
                                     << u"已收款"_s << AuditAction::SignedPaid;
        QTest::addRow("%s: unpaid", l) << backend << LineCommand::SignUnpaid << u"回款情况"_s
                                       << u"未收款"_s << AuditAction::SignedUnpaid;
    }
}

// Every listed approved line takes the value, across several chunks of IDs; a line that is not
// listed, or listed but no longer approved, keeps what it holds. The signing is one row of the
// trail, naming the lines it changed and the value it gave them.
void PreviewRulesTest::signsTheListedApprovedLines()
{
    QFETCH(Backend, backend);
    QFETCH(LineCommand, command);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(AuditAction, action);
    PurchasingFixture fixture(backend);
    fixture.data.shared.setOperator(u"会计"_s);
    QList<qint64> listed;
    {
        Transaction transaction(fixture.data.shared);
        for (int i = 0; i < 2 * signingChunkSize + 3; ++i)
            listed << approvedLine(fixture, u"一号库"_s, u"货%1"_s.arg(i));
        QVERIFY(transaction.commit());
    }
    // The values the lines start from are the other ones, so every change shows.
    const QString other = value == u"固定资产"_s   ? u"耗材资产"_s
                          : value == u"耗材资产"_s ? u"固定资产"_s
                          : value == u"已收款"_s   ? u"未收款"_s
                                                   : u"已收款"_s;
    const qint64 notListed = approvedLine(fixture, u"一号库"_s, u"未列出"_s);
    const qint64 notApproved = approvedLine(fixture, u"一号库"_s, u"未审批的"_s, u"未审批"_s);
    QVERIFY(fixture.data.shared.execute(
        u"UPDATE %1 SET %2 = ?"_s.arg(SqlDialect::quoted(tableName(approved)),
                                      SqlDialect::quoted(column)),
        {other}));
    listed << notApproved;

    SigningOutcome outcome;
    QString error;
    QVERIFY2(signListedLines(fixture.data.shared, command, listed, &outcome, &error),
             qPrintable(error));

    QCOMPARE(outcome.changed, 2 * signingChunkSize + 3);
    QCOMPARE(outcome.gone, 1);
    for (qint64 id : std::as_const(listed).mid(0, listed.size() - 1))
        QCOMPARE(stored(fixture, id, column), value);
    QCOMPARE(stored(fixture, notListed, column), other);
    QCOMPARE(stored(fixture, notApproved, column), other);
    const QList<AuditRecord> trail = trailRows(fixture.data.shared);
    QCOMPARE(trail.size(), 1);
    QCOMPARE(trailRowText(trail.first()),
             expectedTrailRow(u"会计"_s, action, tableName(approved),
                              u"%1-%2"_s.arg(listed.first()).arg(listed.at(listed.size() - 2)), {},
                              u"一号库"_s, 2 * signingChunkSize + 3));
    QCOMPARE(trailFieldTexts(trail.first()), QStringList{column + u'|' + other + u'|' + value});
}

// Each line moves from its own stored state: one that holds what the command gives already
// counts as changed and is not written (a store that would refuse to write it stops nothing),
// and the state column the command does not move keeps its text, even one the program does not
// know.
void PreviewRulesTest::signingWritesOnlyWhatMoves()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    const qint64 holds = approvedLine(fixture, u"一号库"_s, u"甲"_s);
    const qint64 moves = approvedLine(fixture, u"一号库"_s, u"乙"_s);
    const QString table = SqlDialect::quoted(tableName(approved));
    QVERIFY(fixture.data.shared.execute(
        u"UPDATE %1 SET \"回款情况\" = '已收款' WHERE \"ID\" = ?"_s.arg(table), {holds}));
    QVERIFY(fixture.data.shared.execute(
        u"UPDATE %1 SET \"变更资产\" = '旧分类' WHERE \"ID\" = ?"_s.arg(table), {moves}));
    refuseUpdateOf(fixture, holds);

    SigningOutcome outcome;
    QString error;
    QVERIFY2(signListedLines(fixture.data.shared, LineCommand::SignPaid, {holds, moves}, &outcome,
                             &error),
             qPrintable(error));

    QCOMPARE(outcome.changed, 2);
    QCOMPARE(outcome.gone, 0);
    QCOMPARE(fixture.rows(approved, {u"商品名称"_s, u"变更资产"_s, u"回款情况"_s}),
             (QStringList{u"甲|耗材资产|已收款"_s, u"乙|旧分类|已收款"_s}));
    // The trail names the line written, not the one that held the value already.
    const QList<AuditRecord> trail = trailRows(fixture.data.shared);
    QCOMPARE(trail.size(), 1);
    QCOMPARE(trail.first().recordIds, QString::number(moves));
    QCOMPARE(trailFieldTexts(trail.first()), QStringList{u"回款情况|未收款|已收款"_s});
}

// The signing moves the asset class and the payment state only: an approval or a reversal given
// to it is refused before anything is read or written.
void PreviewRulesTest::onlySigningCommandsSign()
{
    PurchasingFixture fixture(Backend::Sqlite);
    const qint64 line = approvedLine(fixture, u"一号库"_s, u"甲"_s);
    const QStringList before =
        fixture.rows(approved, {u"审批签名"_s, u"变更资产"_s, u"回款情况"_s});
    for (LineCommand command : {LineCommand::ApproveAsFixedAsset, LineCommand::ApproveAsConsumable,
                                LineCommand::Reverse}) {
        SigningOutcome outcome;
        QString error;
        QVERIFY(!isSigningCommand(command));
        QVERIFY(!signListedLines(fixture.data.shared, command, {line}, &outcome, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(outcome.changed, 0);
    }
    QCOMPARE(fixture.rows(approved, {u"审批签名"_s, u"变更资产"_s, u"回款情况"_s}), before);
    QCOMPARE(trailRows(fixture.data.shared).size(), 0);
}

// Lines reversed on another workstation since the list was read: the others change, and the
// counts say how many of each.
void PreviewRulesTest::linesGoneMeanwhileStopNothing()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    QList<qint64> listed;
    for (int i = 0; i < 6; ++i)
        listed << approvedLine(fixture, u"一号库"_s, u"货%1"_s.arg(i));
    // Gone: the first listed line, and one in the middle.
    for (qint64 gone : {listed.at(0), listed.at(3)}) {
        QVERIFY(fixture.data.shared.execute(
            u"DELETE FROM %1 WHERE \"ID\" = ?"_s.arg(SqlDialect::quoted(tableName(approved))),
            {gone}));
    }
    listed << listed.at(1); // listed twice, one line

    SigningOutcome outcome;
    QString error;
    QVERIFY2(signListedLines(fixture.data.shared, LineCommand::SignPaid, listed, &outcome, &error),
             qPrintable(error));

    QCOMPARE(outcome.changed, 4);
    QCOMPARE(outcome.gone, 2);
    QCOMPARE(fixture.rows(approved, {u"商品名称"_s, u"回款情况"_s}),
             (QStringList{u"货1|已收款"_s, u"货2|已收款"_s, u"货4|已收款"_s, u"货5|已收款"_s}));
    QCOMPARE(signingResultText(LineCommand::SignPaid, outcome),
             u"温馨提示：资金签字‘已收款’成功....\n已变更 4 条；2 条已不在已审批记录中"
             "（可能已在其他电脑上反审批），未变更。"_s);
    QCOMPARE(signingResultText(LineCommand::SignPaid, {4, 0}),
             u"温馨提示：资金签字‘已收款’成功...."_s);
}

// The store refuses a line of the second chunk: the first chunk, already written, is rolled
// back with it.
void PreviewRulesTest::aFailureChangesNothing()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    QList<qint64> listed;
    {
        Transaction transaction(fixture.data.shared);
        for (int i = 0; i < signingChunkSize + 50; ++i)
            listed << approvedLine(fixture, u"一号库"_s, u"货%1"_s.arg(i));
        QVERIFY(transaction.commit());
    }
    refuseUpdateOf(fixture, listed.at(signingChunkSize + 10));

    SigningOutcome outcome;
    QString error;
    QVERIFY(!signListedLines(fixture.data.shared, LineCommand::SignPaid, listed, &outcome, &error));

    QVERIFY2(error.contains(u"refused by the test"_s), qPrintable(error));
    QVERIFY(!outcome.busy);
    QCOMPARE(trailRows(fixture.data.shared).size(), 0);
    QCOMPARE(fixture.data.shared
                 .scalar(u"SELECT COUNT(*) FROM %1 WHERE \"回款情况\" = '已收款'"_s.arg(
                     SqlDialect::quoted(tableName(approved))))
                 .toInt(),
             0);
    // The connection is usable again: no transaction is left open.
    QVERIFY(fixture.data.shared.execute(u"BEGIN"_s));
    QVERIFY(fixture.data.shared.execute(u"ROLLBACK"_s));
}

// Another program (on PostgreSQL, another workstation's approval run) holds the approved lines
// locked: the signing gives up after its short wait, says the database was busy and changes
// nothing; the connection keeps its usual wait, and once the lock is gone the same signing goes
// through.
void PreviewRulesTest::databaseHeldByAnotherProgram()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    QList<qint64> listed;
    for (int i = 0; i < 3; ++i)
        listed << approvedLine(fixture, u"一号库"_s, u"货%1"_s.arg(i));
    const QString usualWaitQuery = backend == Backend::Sqlite
                                       ? u"PRAGMA busy_timeout"_s
                                       : u"SELECT current_setting('lock_timeout')"_s;
    const QVariant usualWait = fixture.data.shared.scalar(usualWaitQuery);
    QVERIFY(usualWait.isValid());
    if (backend == Backend::Sqlite)
        QVERIFY(usualWait.toInt() > signingLockWait);
    Database other;
    QVERIFY2(other.open(fixture.data.shared.config()), qPrintable(other.lastError()));
    if (backend == Backend::Sqlite) {
        QVERIFY2(other.execute(u"BEGIN IMMEDIATE"_s), qPrintable(other.lastError()));
    } else {
        QVERIFY2(other.execute(u"BEGIN"_s), qPrintable(other.lastError()));
        QVERIFY2(other.execute(u"LOCK TABLE %1 IN EXCLUSIVE MODE"_s.arg(
                     SqlDialect::quoted(tableName(approved)))),
                 qPrintable(other.lastError()));
    }

    SigningOutcome outcome;
    QString error;
    QVERIFY(!signListedLines(fixture.data.shared, LineCommand::SignPaid, listed, &outcome, &error));

    QVERIFY2(outcome.busy, qPrintable(error));
    QCOMPARE(outcome.changed, 0);
    QVERIFY(other.execute(u"ROLLBACK"_s));
    QCOMPARE(fixture.rows(approved, {u"回款情况"_s}), QStringList(3, u"未收款"_s));
    QCOMPARE(trailRows(fixture.data.shared).size(), 0);
    QCOMPARE(fixture.data.shared.scalar(usualWaitQuery), usualWait);

    QVERIFY2(signListedLines(fixture.data.shared, LineCommand::SignPaid, listed, &outcome, &error),
             qPrintable(error));
    QVERIFY(!outcome.busy);
    QCOMPARE(fixture.rows(approved, {u"回款情况"_s}), QStringList(3, u"已收款"_s));
    QCOMPARE(trailRows(fixture.data.shared).size(), 1);
}

void PreviewRulesTest::filterListsAreTheSitesApprovedValues()
{
    QFETCH(Backend, backend);
    PurchasingFixture fixture(backend);
    const auto line = [&](const QString &site, const QString &approval, const QString &cd,
                          const QString &goods, const QString &remark) {
        fixture.insertLine(approved,
                           {u"仓库名称="_s + site, u"审批签名="_s + approval, u"CD单号="_s + cd,
                            u"商品名称="_s + goods, u"出款编号="_s + remark});
    };
    line(u"二号库"_s, u"已审批"_s, u"CD9"_s, u"别的"_s, u"RMB9"_s);
    line(u"一号库"_s, u"已审批"_s, u"CD2"_s, u"垫片"_s, u""_s);
    line(u"一号库"_s, u"未审批"_s, u"CD8"_s, u"未审批的"_s, u"RMB8"_s);
    line(u"一号库"_s, u"已审批"_s, u"CD1"_s, u"螺丝"_s, u"RMB1"_s);
    line(u"一号库"_s, u"已审批"_s, u"CD2"_s, u"垫片"_s, u"RMB1"_s);

    PreviewFilterLists lists;
    QString error;
    QVERIFY2(readPreviewFilterLists(fixture.data.shared, u"一号库"_s, &lists, &error),
             qPrintable(error));
    QCOMPARE(lists.deliveryNumbers, (QStringList{u"CD2"_s, u"CD1"_s}));
    QCOMPARE(lists.goodsNames, (QStringList{u"垫片"_s, u"螺丝"_s}));
    QCOMPARE(lists.paymentRemarks, QStringList{u"RMB1"_s});

    QStringList sites;
    QVERIFY2(readPreviewSites(fixture.data.shared, &sites, &error), qPrintable(error));
    QCOMPARE(sites, (QStringList{u"二号库"_s, u"一号库"_s}));
}

QTEST_MAIN(PreviewRulesTest)
#include "tst_preview_rules.moc"
