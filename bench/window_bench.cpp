// How the purchase entry and the approval windows feel on a large ledger, run offscreen as a
// user drives them. Each step starts from the event loop, as a click does, and reports the
// time until its first screen is painted, the longest the event loop stood still meanwhile (a
// timer that fires every 2 ms measures how late it comes), the time until the step has settled
// (a search may go on reading after its first screen) and the process's resident memory after
// it. Beside each step stands its floor: the look-up the step needs, run alone without the
// window; for the approval steps it is the plain SQL of the lines' IDs and sums and of the
// drop-down lists' columns, and the ratio is the settled time over it. Two writes are timed the
// same way: the generation of the ledger (when the bench makes its own) beside writing the same
// rows into an empty ledger with INSERT ... SELECT, and the batch approval of 1,000 pending
// lines of the biggest site (approveLines, on a copy of the ledger) beside the same per-line
// UPDATEs, issue-number row, INSERT ... SELECT and DELETE in plain SQL (on another copy).
//
//   window_bench [--run DIRECTORY] [--lines N] [--sites N]
//
// With --run the bench opens the run directory's ledger (made by "cxycg-admin demo"), gives it
// the indexes the program gives it at start, and otherwise only reads it; without, it generates
// a ledger of its own.

#include "admin/demo_data.h"
#include "approval/approval_queries.h"
#include "approval/approval_run.h"
#include "approval/approval_window.h"
#include "approval/split_store.h"
#include "bench_support.h"
#include "data/data_components.h"
#include "data/database_backup.h"
#include "data/schema.h"
#include "data/schema_upgrade.h"
#include "data/session.h"
#include "data/sql_dialect.h"
#include "data/text_forms.h"
#include "event_loop_meter.h"
#include "goods_names.h"
#include "ledger_rewrite_floor.h"
#include "purchasing/goods_search.h"
#include "purchasing/line_store.h"
#include "purchasing/purchase_entry_window.h"
#include "purchasing/sales_table_refresh.h"
#include "silent_outputs.h"
#include "widgets/advanced_grid.h"
#include "widgets/scripted_prompter.h"
#include "widgets/sound.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

using namespace cxycg;
using namespace cxycg::bench;

void choose(QWidget *window, const QString &listName, const QString &entry)
{
    auto *list = window->findChild<QComboBox *>(listName);
    list->setCurrentIndex(list->findText(entry));
    emit list->activated(list->currentIndex());
}

// The IDs the goods search finds, read without the window.
double searchFloor(Database &database, const QString &goodsName, qsizetype *found)
{
    return timed([&] {
        *found = 0;
        for (LedgerTable table : goodsSearchTables) {
            QSqlQuery ids =
                select(database, goodsSearchStatement(database, table), {goodsName.toLower()});
            while (ids.next())
                ++*found;
        }
    });
}

// Plain SQL reading every value a statement selects, as the floor of a step that needs them.
double plainReadFloor(Database &database, const QList<std::pair<QString, QVariantList>> &reads)
{
    return timed([&] {
        for (const auto &[sql, values] : reads) {
            QSqlQuery rows = select(database, sql, values);
            const int columns = rows.record().count();
            while (rows.next()) {
                for (int column = 0; column < columns; ++column)
                    rows.value(column);
            }
        }
    });
}

// The plain SQL of a drop-down list: a column's values among a site's lines, each once, in
// table order of first appearance.
std::pair<QString, QVariantList> listRead(LedgerTable table, LineColumn column, const QString &site)
{
    const QString name = SqlDialect::quoted(lineColumnName(column));
    return {u"SELECT %1 FROM %2 WHERE \"仓库名称\" = ? GROUP BY %1 ORDER BY MIN(\"ID\")"_qs.arg(
                name, SqlDialect::quoted(tableName(table))),
            {site}};
}

// What a query of the approval window reads: the lines' IDs and sums and, when a site or filter
// is chosen, the lists' columns of the site's lines (the payment remarks always of the approved
// lines).
QList<std::pair<QString, QVariantList>> siteReads(Database &database, const LineQuery &query,
                                                  bool withLists)
{
    QVariantList values;
    const QString ids = lineIdsSelection(database, query, &values);
    if (!withLists)
        return {{ids, values}};
    return {{ids, values},
            listRead(query.table, LineColumn::DeliveryNumber, query.site),
            listRead(query.table, LineColumn::GoodsName, query.site),
            listRead(LedgerTable::ApprovedLines, LineColumn::PaymentRemark, query.site)};
}

// A copy of the ledger, for a run that writes, open on a connection of its own.
void openCopy(const QString &runDirectory, const QString &directory, Database *copy)
{
    const QString path = QDir(directory).filePath(u"copy.mdb"_qs);
    QFile::remove(path);
    require(QFile::copy(databaseFilePath(runDirectory), path), QStringLiteral("copy"), path);
    require(copy->open(DatabaseConfig::sqlite(path), false), path, copy->lastError());
}

// The boxes of a batch approval: the day the lines go out, paid a month later.
ApprovalBoxes batchBoxes()
{
    const QDateTime issued(QDate(2026, 12, 2), QTime(9, 30));
    return {issued, issued.addDays(30), u"第7批付款"_qs, false, issued};
}

// The batch approval as the window runs it, lines as its grid holds them.
double approvalRun(Database &database, const QList<PurchaseLine> &lines)
{
    return timed([&] {
        SplitStore splits;
        const RunResult result = approveLines(database, splits, lines, batchBoxes());
        require(result.outcome == RunOutcome::Done && result.linesMoved > 0,
                QStringLiteral("approveLines"), result.error);
    });
}

// The same writes in plain SQL: a prepared UPDATE of each line's approval columns, the
// issue-number row, and the approved lines copied by INSERT ... SELECT and deleted.
double approvalFloor(Database &database, const QList<PurchaseLine> &lines)
{
    const ApprovalBoxes boxes = batchBoxes();
    const QString pending = SqlDialect::quoted(tableName(LedgerTable::PendingLines));
    QStringList columns;
    for (const ColumnDefinition &column : ledgerTable(LedgerTable::PendingLines).columns.mid(1))
        columns << SqlDialect::quoted(column.name);
    const QString moving = u" FROM %1 WHERE \"审批签名\" = '已审批'"_qs.arg(pending);
    return timed([&] {
        require(database.execute(u"BEGIN IMMEDIATE"_qs), QStringLiteral("begin"),
                database.lastError());
        QSqlQuery update(database.connection());
        require(update.prepare(u"UPDATE %1 SET \"出库日期\" = ?, \"商品数量\" = ?, "
                               "\"销售单价\" = ?, \"销售金额\" = ?, \"审批签名\" = '已审批', "
                               "\"收款日期\" = ?, \"出款编号\" = ?, \"商品名称\" = ?, "
                               "\"商品规格\" = ?, \"采购单价\" = ?, \"采购金额\" = ?, "
                               "\"备注\" = ?, \"CD编号\" = 'CD999999', "
                               "\"变更资产\" = '耗材资产', \"回款情况\" = '未收款' "
                               "WHERE \"ID\" = ?"_qs.arg(pending)),
                QStringLiteral("update"), errorText(update.lastError()));
        for (const PurchaseLine &line : lines) {
            for (const QVariant &value :
                 QVariantList{dateText(boxes.issueDate), line.quantity, line.salePrice,
                              line.saleAmount, dateText(boxes.paymentDate), boxes.paymentRemark,
                              line.goodsName, line.specification, line.purchasePrice,
                              line.purchaseAmount, line.remark, line.id}) {
                update.addBindValue(value);
            }
            require(update.exec(), QStringLiteral("update"), errorText(update.lastError()));
        }
        const QString all = columns.join(u", "_qs);
        require(
            database.execute(u"INSERT INTO \"出库_记录\" (\"CD编号\") VALUES ('CD999999')"_qs) &&
                database.execute(
                    u"INSERT INTO %1 (%2) SELECT %2"_qs.arg(
                        SqlDialect::quoted(tableName(LedgerTable::ApprovedLines)), all) +
                    moving + u" ORDER BY \"ID\""_qs) &&
                database.execute(u"DELETE"_qs + moving) && database.execute(u"COMMIT"_qs),
            QStringLiteral("move"), database.lastError());
    });
}

// The median of a few runs, each on a fresh copy of the ledger.
double medianOnCopies(const QString &runDirectory, const QString &directory,
                      const std::function<double(Database &)> &run)
{
    QList<double> times;
    for (int round = 0; round < 3; ++round) {
        Database copy;
        openCopy(runDirectory, directory, &copy);
        times << run(copy);
    }
    return median(times);
}

} // namespace

int main(int argc, char *argv[])
{
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("run"), QStringLiteral("Run directory of a demo ledger."),
                      QStringLiteral("DIRECTORY")});
    parser.addOption({QStringLiteral("lines"), QStringLiteral("Ledger lines."), QStringLiteral("N"),
                      QStringLiteral("1000000")});
    parser.addOption({QStringLiteral("sites"), QStringLiteral("Sites."), QStringLiteral("N"),
                      QStringLiteral("100")});
    parser.process(app);
    QTextStream out(stdout);
    return runBench(out, [&] {
        QTemporaryDir generated;
        QString runDirectory = parser.value(QStringLiteral("run"));
        DataComponents data;
        double generatedMs = -1;
        double generationFloorMs = -1;
        if (runDirectory.isEmpty()) {
            runDirectory = generated.path();
            QDir(runDirectory).mkpath(QStringLiteral("sjkrd"));
            DemoOptions demo;
            demo.lines = parser.value(QStringLiteral("lines")).toInt();
            demo.sites = parser.value(QStringLiteral("sites")).toInt();
            QString error;
            require(
                data.shared.open(DatabaseConfig::sqlite(databaseFilePath(runDirectory)), true) &&
                    data.shared.createTemplate(QString()),
                QStringLiteral("cannot build the ledger"), data.shared.lastError());
            generatedMs = timed([&] {
                require(generateDemoData(data.shared, demo, &error),
                        QStringLiteral("cannot build the ledger"), data.shared.lastError() + error);
            });
            generationFloorMs = rewriteFloor(data.shared, generated.path());
        } else {
            // As the program does at start: a ledger made by an older version is upgraded.
            require(data.shared.open(DatabaseConfig::sqlite(databaseFilePath(runDirectory)), false),
                    QStringLiteral("cannot open the ledger"), data.shared.lastError());
            const SchemaUpgrade upgrade =
                bringSchemaUpToDate(data.shared, backupDirectory(runDirectory));
            require(upgrade.usable(), QStringLiteral("cannot upgrade the ledger"), upgrade.message);
        }
        Database &store = data.shared;
        const qint64 lines =
            store.scalar(u"SELECT COUNT(*) FROM \"采购出入库\""_qs).toLongLong() +
            store.scalar(u"SELECT COUNT(*) FROM \"采购出入库的副本\""_qs).toLongLong();
        const QString site =
            store
                .scalar(u"SELECT \"仓库名称\" FROM \"采购出入库\" GROUP BY \"仓库名称\" "
                        "ORDER BY COUNT(*) DESC LIMIT 1"_qs)
                .toString();
        const QString delivery =
            store
                .scalar(u"SELECT \"CD单号\" FROM \"采购出入库\" WHERE \"仓库名称\" = ? "
                        "ORDER BY \"ID\" DESC LIMIT 1"_qs,
                        {site})
                .toString();
        const QString goods = goodsNameFinding(store, 50000);

        Session session;
        session.runDirectory = runDirectory;
        ScriptedPrompter prompter;
        SilentSound sound;
        SalesTableLink salesTable;
        out << grouped(lines) << " ledger lines (SQLite); goods \"" << goods << "\", site " << site
            << ", delivery " << delivery << "\n";
        out << "step                                   first ms   stall ms  settled ms   floor ms"
               "   ratio    rows   RSS MB\n";
        const auto report = [&](const char *step, const StepFigures &figures, double floorMs,
                                qsizetype rows) {
            out << QString::fromUtf8(step).leftJustified(36)
                << milliseconds(figures.firstScreenMs).rightJustified(11)
                << milliseconds(figures.worstStallMs).rightJustified(11)
                << milliseconds(figures.settledMs).rightJustified(12)
                << (floorMs < 0 ? u"-"_qs : milliseconds(floorMs)).rightJustified(11)
                << ratioText(figures.settledMs, floorMs).rightJustified(8)
                << QString::number(rows).rightJustified(8)
                << QString::number(residentMegabytes(), 'f', 0).rightJustified(9) << '\n';
            out.flush();
        };
        const auto always = [] {
            return true;
        };

        // The purchase entry window.
        std::unique_ptr<PurchaseEntryWindow> entry;
        QTableView *found = nullptr;
        GoodsSearch *search = nullptr;
        const auto foundRows = [&] {
            return found->model()->rowCount();
        };
        const auto paintFound = [&] {
            found->viewport()->repaint();
        };
        const auto searchDone = [&] {
            return !search->isRunning();
        };
        const auto typeAndSearch = [&](const QString &name) {
            entry->findChild<QLineEdit *>(u"编辑框_商品名称"_qs)->setText(name);
            entry->findChild<QPushButton *>(u"按钮_查找"_qs)->click();
        };
        StepFigures figures = runStep(
            [&] {
                entry = std::make_unique<PurchaseEntryWindow>(session, data, prompter, sound,
                                                              salesTable);
                entry->resize(1000, 700);
                entry->show();
                found = entry->findChild<QTableView *>(u"高级表格1"_qs);
                search = entry->findChild<GoodsSearch *>();
            },
            always, [&] { entry->repaint(); }, always);
        report("entry: open the window", figures, -1, 0);
        qsizetype floorRows = 0;
        figures = runStep([&] { typeAndSearch(goods); }, [&] { return foundRows() > 0; },
                          paintFound, searchDone);
        double floorMs = searchFloor(store, goods, &floorRows);
        report("entry: search a common goods name", figures, floorMs, foundRows());
        figures = runStep([&] { found->scrollToBottom(); }, always, paintFound, always);
        report("entry: scroll to the last line", figures, -1, foundRows());
        const QString nothing = u"不锈钢合页无此物"_qs;
        figures = runStep([&] { typeAndSearch(nothing); }, searchDone, paintFound, searchDone);
        floorMs = searchFloor(store, nothing, &floorRows);
        report("entry: search a name nobody has", figures, floorMs, foundRows());
        auto *advanced = entry->findChild<QPushButton *>(u"按钮_二次筛选"_qs);
        entry->findChild<QLineEdit *>(u"编辑框_商品名称"_qs)->setText(goods);
        figures = runStep([&] { advanced->click(); }, [&] { return foundRows() > 0; }, paintFound,
                          searchDone);
        report("entry: advanced search", figures, -1, foundRows());
        const int uncompressed = foundRows();
        figures = runStep([&] { advanced->click(); }, [&] { return foundRows() != uncompressed; },
                          paintFound, searchDone);
        report("entry: compress", figures, -1, foundRows());
        entry.reset();

        // The approval window.
        SplitStore splits;
        std::unique_ptr<ApprovalWindow> approval;
        const auto upperRows = [&] {
            return approval->upperGrid()->rowCount() - 1;
        };
        const auto paintApproval = [&] {
            approval->repaint();
        };
        // The grid's IDs and totals and the drop-down lists are read between events.
        const auto approvalRead = [&] {
            return !approval->isReading();
        };
        figures = runStep(
            [&] {
                approval = std::make_unique<ApprovalWindow>(session, data, prompter, splits, sound,
                                                            [](const QString &) {});
                approval->resize(1366, 780);
                approval->show();
            },
            always, paintApproval, always);
        report("approval: open the window", figures, -1, 0);
        LineQuery pending(LedgerTable::PendingLines, site);
        pending.state = ApprovalState::Pending;
        LineQuery delivered = pending;
        delivered.deliveryNumber = delivery;
        LineQuery approved(LedgerTable::ApprovedLines, site);
        approved.state = ApprovalState::Approved;
        figures = runStep([&] { choose(approval.get(), u"组合框_项目查找"_qs, site); }, always,
                          paintApproval, approvalRead);
        report("approval: choose the biggest site", figures,
               plainReadFloor(store, siteReads(store, pending, true)), upperRows());
        auto *deliveryBox = approval->findChild<QLineEdit *>(u"编辑框1"_qs);
        figures =
            runStep([&] { deliveryBox->setText(delivery); }, always, paintApproval, approvalRead);
        report("approval: type a delivery number", figures,
               plainReadFloor(store, siteReads(store, delivered, false)), upperRows());
        figures = runStep(
            [&] {
                deliveryBox->clear();
                approval->runQuery();
            },
            always, paintApproval, approvalRead);
        report("approval: clear it", figures,
               plainReadFloor(store, siteReads(store, pending, false)), upperRows());
        figures = runStep(
            [&] { choose(approval.get(), u"组合框_过滤"_qs, ApprovalWindow::approvedFilter()); },
            always, paintApproval, approvalRead);
        report("approval: switch to approved lines", figures,
               plainReadFloor(store, siteReads(store, approved, true)), upperRows());
        approval.reset();

        // The writes, each beside the same rows written by SQL alone.
        const auto writeLine = [&](const char *what, double ms, double floorMs) {
            out << QString::fromUtf8(what).leftJustified(36) << milliseconds(ms).rightJustified(11)
                << milliseconds(floorMs).rightJustified(11)
                << ratioText(ms, floorMs).rightJustified(8) << '\n';
            out.flush();
        };
        out << "write                                       ms   floor ms   ratio\n";
        if (generatedMs >= 0)
            writeLine("generate the ledger", generatedMs, generationFloorMs);
        QList<qint64> batchIds;
        QSqlQuery first = select(store,
                                 u"SELECT \"ID\" FROM \"采购出入库\" WHERE \"仓库名称\" = ? "
                                 "ORDER BY \"ID\" LIMIT 1000"_qs,
                                 {site});
        while (first.next())
            batchIds << first.value(0).toLongLong();
        QList<PurchaseLine> batch;
        QString error;
        require(readLinesById(store, LedgerTable::PendingLines, batchIds, &batch, &error),
                QStringLiteral("batch"), error);
        const QString copies = generated.path();
        const double approvalMs = medianOnCopies(
            runDirectory, copies, [&](Database &copy) { return approvalRun(copy, batch); });
        const double approvalFloorMs = medianOnCopies(
            runDirectory, copies, [&](Database &copy) { return approvalFloor(copy, batch); });
        writeLine("batch approval of 1,000 lines", approvalMs, approvalFloorMs);
        out << "peak RSS " << QString::number(peakMegabytes(), 'f', 0) << " MB\n";
    });
}
