// How the payment collection overview behaves on a big ledger. Its 查看数据 reads every batch
// with one grouping query and fills its list, a row per batch: the bench times that for all the
// batches, beside its floor (the plain grouping of the approved lines by site and 出款编号 with
// the same sums, every value read), the two alternated. Then the other way to the same figures,
// five queries a batch (sales and purchases, the two classes' sums and their payment states),
// asked for every batch and checked against the grouping's; and the window from the click to
// the first screen, with the process's memory.
//
//   collection_bench --run DIR [--rounds N]   (a run directory made by cxycg-admin demo)

#include "bench_support.h"
#include "collection/collection_batches.h"
#include "collection/collection_model.h"
#include "collection/payment_collection_window.h"
#include "data/data_components.h"
#include "data/purchase_line.h"
#include "data/session.h"
#include "data/sql_dialect.h"
#include "widgets/scripted_prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <sys/resource.h>

namespace {

using namespace cxycg;
using namespace cxycg::bench;
using namespace Qt::StringLiterals;

// The processor time the process has used, in ms: beside the elapsed time, it tells the work
// from the waiting on a machine that others share.
double processorMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Whether two sums of two-decimal amounts are the same sum.
bool sameSum(double a, double b)
{
    return std::fabs(a - b) < 0.005;
}

// The five queries one batch costs when each is asked on its own, as prepared statements; false
// when their figures are not the batch's.
class PerBatchQueries {
public:
    explicit PerBatchQueries(Database &database) : m_database(database) {}

    bool run(const CollectionBatch &batch)
    {
        const QString consumable = stateText(AssetClass::Consumable);
        const QString paid = stateText(PaymentState::Paid);
        const QString lines = SqlDialect::quoted(tableName(LedgerTable::ApprovedLines));
        const QString where = u" FROM %1 WHERE \"仓库名称\" = ? AND \"出款编号\" = ? AND "
                              u"\"审批签名\" = ?"_s.arg(lines);
        const QVariantList key = {batch.site, batch.paymentRemark,
                                  stateText(ApprovalState::Approved)};
        QSqlQuery totals = select(
            m_database, u"SELECT SUM(num(\"销售金额\")), SUM(num(\"采购金额\"))"_s + where, key);
        totals.next();
        bool same = sameSum(totals.value(0).toDouble(), batch.sales) &&
                    sameSum(totals.value(1).toDouble(), batch.purchases);
        for (const QString &asset : {consumable, stateText(AssetClass::FixedAsset)}) {
            QSqlQuery sum = select(
                m_database, u"SELECT SUM(num(\"销售金额\"))"_s + where + u" AND \"变更资产\" = ?"_s,
                key + QVariantList{asset});
            sum.next();
            same = same && sameSum(sum.value(0).toDouble(),
                                   asset == consumable ? batch.consumables : batch.fixedAssets);
            QSqlQuery open = select(m_database,
                                    u"SELECT COUNT(*)"_s + where +
                                        u" AND \"变更资产\" = ? AND (\"回款情况\" IS NULL OR "
                                        u"\"回款情况\" <> ?)"_s,
                                    key + QVariantList{asset, paid});
            open.next();
            const bool classPaid =
                asset == consumable ? batch.consumablesPaid : batch.fixedAssetsPaid;
            same = same && classPaid == (open.value(0).toLongLong() == 0 ||
                                         sameSum(sum.value(0).toDouble(), 0));
        }
        return same;
    }

private:
    Database &m_database;
};

// The floor: every batch's sums by the plain grouping, without the sites' order or the first
// line's dates, each value read. Answers the number of batches.
qsizetype plainGrouping(Database &database)
{
    const QString consumable = stateText(AssetClass::Consumable);
    const QString fixed = stateText(AssetClass::FixedAsset);
    const QString paid = stateText(PaymentState::Paid);
    QSqlQuery rows = select(
        database,
        u"SELECT \"仓库名称\", \"出款编号\", MIN(\"ID\"), SUM(num(\"采购金额\")), "
        u"SUM(num(\"销售金额\")), "
        u"SUM(CASE WHEN \"变更资产\" = ? THEN num(\"销售金额\") ELSE 0 END), "
        u"SUM(CASE WHEN \"变更资产\" = ? THEN num(\"销售金额\") ELSE 0 END), "
        u"SUM(CASE WHEN \"变更资产\" = ? AND (\"回款情况\" IS NULL OR \"回款情况\" <> ?) "
        u"THEN 1 ELSE 0 END), "
        u"SUM(CASE WHEN \"变更资产\" = ? AND (\"回款情况\" IS NULL OR \"回款情况\" <> ?) "
        u"THEN 1 ELSE 0 END) "
        u"FROM \"采购出入库的副本\" WHERE \"审批签名\" = ? AND \"出款编号\" IS NOT NULL AND "
        u"\"出款编号\" <> '' GROUP BY \"仓库名称\", \"出款编号\""_s,
        {consumable, fixed, consumable, paid, fixed, paid, stateText(ApprovalState::Approved)});
    qsizetype count = 0;
    while (rows.next()) {
        for (int column = 0; column < 9; ++column)
            rows.value(column);
        ++count;
    }
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runOption = runDirectoryOption();
    const QCommandLineOption roundsOption(u"rounds"_s, u"rounds of the read and its floor (3)"_s,
                                          u"N"_s);
    parser.addOption(runOption);
    parser.addOption(roundsOption);
    parser.addHelpOption();
    parser.process(application);
    QTextStream out(stdout);
    return runBench(out, [&] {
        const int rounds = positiveNumber(parser, roundsOption, 3);
        Session session;
        DataComponents data;
        session.runDirectory = openRunDirectory(parser, runOption, data.shared);
        QSqlQuery count = select(data.shared, u"SELECT COUNT(*) FROM \"采购出入库的副本\""_s);
        count.next();
        out << grouped(count.value(0).toLongLong()) << " approved lines; " << memoryText() << "\n";

        // What 查看数据 does before it paints, alternated with the floor; the first round reads
        // the file, the others the cache.
        QList<CollectionBatch> batches;
        CollectionModel model;
        QList<double> ours;
        QList<double> floor;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            double processor = processorMs();
            QString error;
            require(readCollectionBatches(data.shared, &batches, &error), u"batches"_s, error);
            model.setBatches(batches, QDate::currentDate());
            ours << elapsedMs(timer);
            const double oursProcessor = processorMs() - processor;
            timer.restart();
            processor = processorMs();
            const qsizetype groups = plainGrouping(data.shared);
            floor << elapsedMs(timer);
            const double floorProcessor = processorMs() - processor;
            if (groups < batches.size())
                fail(u"the plain grouping has %1 batches, the window %2"_s.arg(groups).arg(
                    batches.size()));
            out << "round " << round + 1 << ": 查看数据's read of " << grouped(batches.size())
                << " batches " << milliseconds(ours.last()) << " ms (processor "
                << milliseconds(oursProcessor) << "), floor " << milliseconds(floor.last())
                << " ms (processor " << milliseconds(floorProcessor) << ")\n";
        }
        const double best = *std::min_element(ours.cbegin(), ours.cend());
        const double bestFloor = *std::min_element(floor.cbegin(), floor.cend());
        out << "best: " << milliseconds(best) << " ms, floor " << milliseconds(bestFloor)
            << " ms, ratio " << QString::number(best / bestFloor, 'f', 2) << "; " << memoryText()
            << "\n";

        // The same figures a batch at a time, for every batch.
        PerBatchQueries perBatch(data.shared);
        QElapsedTimer timer;
        timer.start();
        for (const CollectionBatch &batch : std::as_const(batches)) {
            if (!perBatch.run(batch))
                fail(u"five queries give other figures for %1 %2"_s.arg(batch.site,
                                                                        batch.paymentRemark));
        }
        const double allBatchesMs = elapsedMs(timer);
        out << "five queries a batch, all " << grouped(batches.size())
            << " batches: " << milliseconds(allBatchesMs) << " ms ("
            << QString::number(allBatchesMs / best, 'f', 1) << " times the one query)\n";

        // The window, from the click to the first screen painted.
        ScriptedPrompter prompter;
        PaymentCollectionWindow window(session, data, prompter);
        window.resize(1200, 700);
        window.show();
        QApplication::processEvents();
        auto *refresh = window.findChild<QAbstractButton *>(u"按钮_刷新"_s);
        timer.restart();
        refresh->click();
        window.repaint();
        QApplication::processEvents();
        out << "window, 查看数据 to first screen: " << milliseconds(elapsedMs(timer)) << " ms, "
            << grouped(window.model().rowCount()) << " rows; " << memoryText() << "\n";
        int paidBack = 0;
        for (int row = 0; row < window.model().rowCount(); ++row)
            paidBack += window.model().isTicked(row) ? 1 : 0;
        timer.restart();
        window.findChild<QAbstractButton *>(u"按钮_删除"_s)->click();
        window.repaint();
        QApplication::processEvents();
        out << "删除选中项 of " << grouped(paidBack)
            << " paid-back rows: " << milliseconds(elapsedMs(timer)) << " ms, "
            << grouped(window.model().rowCount()) << " rows left\n";
    });
}
