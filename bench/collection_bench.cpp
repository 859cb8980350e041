// How the payment collection overview behaves on a big ledger: every batch added up by the one
// grouping query, against the pattern of five queries per batch (sales and purchases, the two
// classes' sums and their payment states), timed on a sample of batches and carried over to all
// of them; and the window from the click on 查看数据 to the first screen, with the process's
// memory.
//
//   collection_bench --run DIR [--sample N]   (a run directory made by cxycg-admin demo)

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
#include <sys/resource.h>

namespace {

using namespace cxycg;
using namespace cxycg::bench;
using namespace Qt::StringLiterals;

// The five queries one batch costs when each is asked on its own, as prepared statements.
class PerBatchQueries {
public:
    explicit PerBatchQueries(Database &database) : m_database(database) {}

    void run(const CollectionBatch &batch)
    {
        const QString lines = SqlDialect::quoted(tableName(LedgerTable::ApprovedLines));
        const QString where = u" FROM %1 WHERE \"仓库名称\" = ? AND \"出款编号\" = ?"_s.arg(lines);
        const QString consumable = stateText(AssetClass::Consumable);
        const QString fixed = stateText(AssetClass::FixedAsset);
        const QString paid = stateText(PaymentState::Paid);
        const QVariantList key = {batch.site, batch.paymentRemark};
        select(m_database, u"SELECT SUM(num(\"销售金额\")), SUM(num(\"采购金额\"))"_s + where, key);
        for (const QString &asset : {consumable, fixed}) {
            select(m_database,
                   u"SELECT SUM(num(\"销售金额\"))"_s + where + u" AND \"变更资产\" = ?"_s,
                   key + QVariantList{asset});
            select(m_database,
                   u"SELECT COUNT(*)"_s + where + u" AND \"变更资产\" = ? AND \"回款情况\" = ?"_s,
                   key + QVariantList{asset, paid});
        }
    }

private:
    Database &m_database;
};

} // namespace

int main(int argc, char *argv[])
{
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runOption = runDirectoryOption();
    const QCommandLineOption sampleOption(u"sample"_s, u"batches timed one by one (20)"_s, u"N"_s);
    parser.addOption(runOption);
    parser.addOption(sampleOption);
    parser.addHelpOption();
    parser.process(application);
    QTextStream out(stdout);
    return runBench(out, [&] {
        const int sample = positiveNumber(parser, sampleOption, 20);
        Session session;
        DataComponents data;
        session.runDirectory = openRunDirectory(parser, runOption, data.shared);
        QSqlQuery count = select(data.shared, u"SELECT COUNT(*) FROM \"采购出入库的副本\""_s);
        count.next();
        out << grouped(count.value(0).toLongLong()) << " approved lines; " << memoryText() << "\n";

        // The one grouping query, three times: the first reads the file, the others the cache.
        QList<CollectionBatch> batches;
        QList<double> times;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            QString error;
            require(readCollectionBatches(data.shared, &batches, &error), u"batches"_s, error);
            times << elapsedMs(timer);
        }
        out << "one query: " << grouped(batches.size()) << " batches in "
            << milliseconds(times.at(0)) << " ms (then " << milliseconds(times.at(1)) << ", "
            << milliseconds(times.at(2)) << " ms); " << memoryText() << "\n";
        const double grouping = *std::min_element(times.cbegin(), times.cend());

        // The same figures a batch at a time, on batches spread over the whole list.
        PerBatchQueries perBatch(data.shared);
        const int timed = std::min<int>(sample, batches.size());
        QElapsedTimer timer;
        timer.start();
        for (int k = 0; k < timed; ++k)
            perBatch.run(batches.at(static_cast<int>(qint64(k) * batches.size() / timed)));
        const double perBatchMs = timed > 0 ? elapsedMs(timer) / timed : 0;
        const double allBatchesMs = perBatchMs * batches.size();
        out << "five queries a batch: " << milliseconds(perBatchMs) << " ms a batch over " << timed
            << " batches, " << milliseconds(allBatchesMs / 1000) << " s for all "
            << grouped(batches.size()) << " (" << milliseconds(allBatchesMs / grouping)
            << " times the one query)\n";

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
