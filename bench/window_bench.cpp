// How the purchase entry and the approval windows feel on a large ledger, run offscreen as a
// user drives them. Each step starts from the event loop, as a click does, and reports the
// time until its first screen is painted, the longest the event loop stood still meanwhile (a
// timer that fires every 2 ms measures how late it comes), the time until the step has settled
// (a search may go on reading after its first screen) and the process's resident memory after
// it. Beside each step stands its floor: the look-up the step needs, run alone without the
// window.
//
//   window_bench [--run DIRECTORY] [--lines N] [--sites N]
//
// With --run the bench opens the run directory's ledger (made by "cxycg-admin demo"), gives it
// the indexes the program gives it at start, and otherwise only reads it; without, it generates
// a ledger of its own.

#include "admin/demo_data.h"
#include "approval/approval_queries.h"
#include "approval/approval_window.h"
#include "approval/split_store.h"
#include "bench_support.h"
#include "data/data_components.h"
#include "data/session.h"
#include "purchasing/goods_search.h"
#include "purchasing/line_store.h"
#include "purchasing/purchase_entry_window.h"
#include "purchasing/sales_table_refresh.h"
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
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <functional>

namespace {

using namespace cxycg;
using namespace cxycg::bench;

class SilentSound : public Sound {
public:
    void play(SoundCue) override {}
};

struct StepFigures {
    double firstScreenMs = -1;
    double settledMs = -1;
    double worstStallMs = 0;
};

// Runs a step from the event loop and watches the loop until the step has settled.
StepFigures runStep(const std::function<void()> &step, const std::function<bool()> &shown,
                    const std::function<void()> &paint, const std::function<bool()> &settled)
{
    constexpr int meterMs = 2;
    StepFigures figures;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer meter;
    meter.setInterval(meterMs);
    qint64 lastTick = 0;
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        figures.worstStallMs = std::max(figures.worstStallMs, (now - lastTick) / 1e6 - meterMs);
        lastTick = now;
    });
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (figures.firstScreenMs < 0 && shown()) {
            paint();
            figures.firstScreenMs = clock.nsecsElapsed() / 1e6;
        }
        if (figures.firstScreenMs >= 0 && settled()) {
            figures.settledMs = clock.nsecsElapsed() / 1e6;
            loop.quit();
        }
        if (clock.elapsed() > 120000)
            fail(QStringLiteral("a step did not settle within two minutes"));
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        meter.start();
        watch.start();
        step();
    });
    loop.exec();
    return figures;
}

void choose(QWidget *window, const QString &listName, const QString &entry)
{
    auto *list = window->findChild<QComboBox *>(listName);
    list->setCurrentIndex(list->findText(entry));
    emit list->activated(list->currentIndex());
}

double timed(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return elapsedMs(timer);
}

// The lines an approval grid shows, read without the window.
double linesFloor(Database &database, const LineQuery &query)
{
    return timed([&] {
        QList<PurchaseLine> lines;
        QString error;
        require(readLines(database, query, &lines, &error), QStringLiteral("lines"), error);
    });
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

// A goods name whose search finds about the given number of lines: the one whose count comes
// closest.
QString goodsNameFinding(Database &database, qint64 lines)
{
    QSqlQuery names =
        select(database, QStringLiteral("SELECT \"商品名称\", COUNT(*) FROM \"采购出入库\" "
                                        "GROUP BY \"商品名称\""));
    QString best;
    qint64 bestDistance = -1;
    while (names.next()) {
        const qint64 distance = std::abs(names.value(1).toLongLong() * 3 - lines);
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = names.value(0).toString();
        }
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
        if (runDirectory.isEmpty()) {
            runDirectory = generated.path();
            QDir(runDirectory).mkpath(QStringLiteral("sjkrd"));
            DemoOptions demo;
            demo.lines = parser.value(QStringLiteral("lines")).toInt();
            demo.sites = parser.value(QStringLiteral("sites")).toInt();
            QString error;
            require(
                data.shared.open(DatabaseConfig::sqlite(databaseFilePath(runDirectory)), true) &&
                    data.shared.createTemplate(QString()) &&
                    generateDemoData(data.shared, demo, &error),
                QStringLiteral("cannot build the ledger"), data.shared.lastError() + error);
        } else {
            // As the program does at start: a ledger made before an index was added gains it.
            require(
                data.shared.open(DatabaseConfig::sqlite(databaseFilePath(runDirectory)), false) &&
                    data.shared.ensureIndexes(),
                QStringLiteral("cannot open the ledger"), data.shared.lastError());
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
               "    rows   RSS MB\n";
        const auto report = [&](const char *step, const StepFigures &figures, double floorMs,
                                qsizetype rows) {
            out << QString::fromUtf8(step).leftJustified(36)
                << milliseconds(figures.firstScreenMs).rightJustified(11)
                << milliseconds(figures.worstStallMs).rightJustified(11)
                << milliseconds(figures.settledMs).rightJustified(12)
                << (floorMs < 0 ? u"-"_qs : milliseconds(floorMs)).rightJustified(11)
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
        report("approval: choose the biggest site", figures, linesFloor(store, pending),
               upperRows());
        auto *deliveryBox = approval->findChild<QLineEdit *>(u"编辑框1"_qs);
        figures =
            runStep([&] { deliveryBox->setText(delivery); }, always, paintApproval, approvalRead);
        report("approval: type a delivery number", figures, linesFloor(store, delivered),
               upperRows());
        figures = runStep(
            [&] {
                deliveryBox->clear();
                approval->runQuery();
            },
            always, paintApproval, approvalRead);
        report("approval: clear it", figures, linesFloor(store, pending), upperRows());
        figures = runStep(
            [&] { choose(approval.get(), u"组合框_过滤"_qs, ApprovalWindow::approvedFilter()); },
            always, paintApproval, approvalRead);
        report("approval: switch to approved lines", figures, linesFloor(store, approved),
               upperRows());
        out << "peak RSS " << QString::number(peakMegabytes(), 'f', 0) << " MB\n";
    });
}
