// How fast "cxycg-admin demo" writes its ledger: the generation of a demo ledger into an empty
// one, beside its floor, the same rows written into another empty ledger with INSERT ... SELECT.
// Each run makes a ledger of its own; the best of the runs of each is printed with the ratio.
//
//   demo_bench [--lines N] [--sites N] [--runs N]

#include "admin/demo_data.h"
#include "bench_support.h"
#include "data/database.h"
#include "event_loop_meter.h"
#include "ledger_rewrite_floor.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <limits>

namespace {

using namespace cxycg;
using namespace cxycg::bench;

struct RunFigures {
    double generatedMs = 0;
    double floorMs = 0;
};

RunFigures generateAndRewrite(const DemoOptions &demo)
{
    QTemporaryDir directory;
    require(directory.isValid(), QStringLiteral("temporary directory"), directory.errorString());
    QDir(directory.path()).mkpath(QStringLiteral("sjkrd"));
    Database store;
    require(store.open(DatabaseConfig::sqlite(databaseFilePath(directory.path())), true) &&
                store.createTemplate(QString()),
            QStringLiteral("cannot build the ledger"), store.lastError());
    RunFigures figures;
    QString error;
    figures.generatedMs = timed([&] {
        require(generateDemoData(store, demo, &error), QStringLiteral("cannot build the ledger"),
                store.lastError() + error);
    });
    figures.floorMs = rewriteFloor(store, directory.path());
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption lines(QStringLiteral("lines"), QStringLiteral("Ledger lines."),
                                   QStringLiteral("N"));
    const QCommandLineOption sites(QStringLiteral("sites"), QStringLiteral("Sites."),
                                   QStringLiteral("N"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs."),
                                  QStringLiteral("N"));
    parser.addOptions({lines, sites, runs});
    parser.process(app);
    QTextStream out(stdout);
    return runBench(out, [&] {
        DemoOptions demo;
        demo.lines = positiveNumber(parser, lines, 200000);
        demo.sites = positiveNumber(parser, sites, 12);
        const int runCount = positiveNumber(parser, runs, 3);
        double bestGenerated = std::numeric_limits<double>::max();
        double bestFloor = std::numeric_limits<double>::max();
        out << grouped(demo.lines) << " lines, " << demo.sites << " sites\n";
        out << "run   generate ms   floor ms   ratio\n";
        for (int run = 1; run <= runCount; ++run) {
            const RunFigures figures = generateAndRewrite(demo);
            bestGenerated = std::min(bestGenerated, figures.generatedMs);
            bestFloor = std::min(bestFloor, figures.floorMs);
            out << QString::number(run).leftJustified(4)
                << milliseconds(figures.generatedMs).rightJustified(13)
                << milliseconds(figures.floorMs).rightJustified(11)
                << ratioText(figures.generatedMs, figures.floorMs).rightJustified(8) << '\n';
            out.flush();
        }
        out << "best" << milliseconds(bestGenerated).rightJustified(13)
            << milliseconds(bestFloor).rightJustified(11)
            << ratioText(bestGenerated, bestFloor).rightJustified(8) << '\n';
    });
}
