// How quickly the approval window answers on a large ledger: opening it (the site list and the
// next issue number), choosing the site with the most pending lines (the three drop-down lists
// and the grid of all its pending lines), typing one of its delivery numbers (the grid narrows to
// that delivery), and switching to the approved filter (the lists and the grid of the site's
// approved lines). The window runs offscreen on an SQLite ledger generated for the run. Beside
// each step stands its floor: the look-up the step needs (the site list, or the grid's lines)
// run alone through the approval queries, without the window.
//
//   approval_window_bench [--lines N] [--sites N]

#include "admin/demo_data.h"
#include "approval/approval_queries.h"
#include "approval/approval_window.h"
#include "approval/split_store.h"
#include "bench_support.h"
#include "data/data_components.h"
#include "data/session.h"
#include "widgets/advanced_grid.h"
#include "widgets/scripted_prompter.h"
#include "widgets/sound.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>

namespace {

using namespace cxycg;
using namespace cxycg::bench;

class SilentSound : public Sound {
public:
    void play(SoundCue) override {}
};

double timed(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    QCoreApplication::processEvents();
    return elapsedMs(timer);
}

void choose(QWidget *window, const QString &listName, const QString &entry)
{
    auto *list = window->findChild<QComboBox *>(listName);
    list->setCurrentIndex(list->findText(entry));
    emit list->activated(list->currentIndex());
}

// The lines a grid shows, read without the window.
double linesFloor(Database &database, const LineQuery &query)
{
    return timed([&] {
        QList<PurchaseLine> lines;
        QString error;
        require(readLines(database, query, &lines, &error), QStringLiteral("lines"), error);
    });
}

int dataRows(const AdvancedGrid *grid)
{
    return grid->rowCount() - 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("lines"), QStringLiteral("Ledger lines."), QStringLiteral("N"),
                      QStringLiteral("1000000")});
    parser.addOption({QStringLiteral("sites"), QStringLiteral("Sites."), QStringLiteral("N"),
                      QStringLiteral("12")});
    parser.process(app);
    QTextStream out(stdout);

    QTemporaryDir directory;
    QDir(directory.path()).mkpath(QStringLiteral("sjkrd"));
    DataComponents data;
    DemoOptions demo;
    demo.lines = parser.value(QStringLiteral("lines")).toInt();
    demo.sites = parser.value(QStringLiteral("sites")).toInt();
    QString error;
    if (!data.shared.open(DatabaseConfig::sqlite(databaseFilePath(directory.path())), true) ||
        !data.shared.createTemplate(QString()) || !generateDemoData(data.shared, demo, &error)) {
        out << "cannot build the ledger: " << data.shared.lastError() << error << '\n';
        return 1;
    }
    const QString site =
        data.shared
            .scalar(QStringLiteral("SELECT \"仓库名称\" FROM \"采购出入库\" GROUP BY \"仓库名称\" "
                                   "ORDER BY COUNT(*) DESC LIMIT 1"))
            .toString();
    const QString delivery =
        data.shared
            .scalar(QStringLiteral("SELECT \"CD单号\" FROM \"采购出入库\" WHERE \"仓库名称\" = ? "
                                   "ORDER BY \"ID\" DESC LIMIT 1"),
                    {site})
            .toString();

    Session session;
    session.runDirectory = directory.path();
    ScriptedPrompter prompter;
    SplitStore splits;
    SilentSound sound;
    std::unique_ptr<ApprovalWindow> window;
    out << "approval window on " << grouped(demo.lines) << " ledger lines (SQLite), site " << site
        << ", delivery " << delivery << "\n";
    out << "step                                        ms  query ms   upper-grid rows\n";
    // The window's step first, then its look-up alone, so both find the store equally warm.
    const auto report = [&](const char *step, const std::function<void()> &windowStep,
                            const std::function<double()> &lookUp) {
        const double ms = timed(windowStep);
        const double floorMs = lookUp();
        out << QString::fromUtf8(step).leftJustified(40) << milliseconds(ms).rightJustified(8)
            << milliseconds(floorMs).rightJustified(10)
            << QString::number(dataRows(window->upperGrid())).rightJustified(18) << '\n';
        out.flush();
    };
    LineQuery pending(LedgerTable::PendingLines, site);
    pending.state = ApprovalState::Pending;
    LineQuery delivered = pending;
    delivered.deliveryNumber = delivery;
    LineQuery approved(LedgerTable::ApprovedLines, site);
    approved.state = ApprovalState::Approved;
    const auto sitesFloor = [&] {
        return timed([&] {
            QStringList sites;
            QString readError;
            require(readLineValues(data.shared, LedgerTable::PendingLines, LineColumn::Site,
                                   QString(), &sites, &readError),
                    QStringLiteral("sites"), readError);
        });
    };
    report(
        "open the window",
        [&] {
            window = std::make_unique<ApprovalWindow>(session, data, prompter, splits, sound,
                                                      [](const QString &) {});
            window->resize(1366, 780);
            window->show();
        },
        sitesFloor);
    report(
        "choose the site (pending lines)",
        [&] { choose(window.get(), QStringLiteral("组合框_项目查找"), site); },
        [&] { return linesFloor(data.shared, pending); });
    report(
        "type one of its delivery numbers",
        [&] { window->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(delivery); },
        [&] { return linesFloor(data.shared, delivered); });
    report(
        "clear the delivery number",
        [&] {
            window->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->clear();
            window->runQuery();
        },
        [&] { return linesFloor(data.shared, pending); });
    report(
        "switch to the approved lines",
        [&] {
            choose(window.get(), QStringLiteral("组合框_过滤"), ApprovalWindow::approvedFilter());
        },
        [&] { return linesFloor(data.shared, approved); });
    return 0;
}
