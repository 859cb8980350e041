// How fast "cxycg-admin demo" writes its ledger: the generation of a demo ledger into an empty
// one, beside its floor, the same rows written into another empty ledger with INSERT ... SELECT.
// Each run makes a ledger of its own; the best of the runs of each is printed with the ratio,
// in wall-clock and in CPU time: on a machine shared with other work the wall clock counts the
// time others had the processor, the CPU time does not.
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
#include <functional>
#include <limits>

namespace {

using namespace cxycg;
using namespace cxycg::bench;

struct Figures {
    double wallMs = 0;
    double cpuMs = 0;
};

Figures measured(const std::function<double()> &timedStep)
{
    const double cpuStart = threadCpuMs();
    const double wallMs = timedStep();
    return {wallMs, threadCpuMs() - cpuStart};
}

struct RunFigures {
    Figures generated;
    Figures floor;
};

void keepLeast(Figures *least, const Figures &figures)
{
    least->wallMs = std::min(least->wallMs, figures.wallMs);
    least->cpuMs = std::min(least->cpuMs, figures.cpuMs);
}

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
    figures.generated = measured([&] {
        return timed([&] {
            require(generateDemoData(store, demo, &error),
                    QStringLiteral("cannot build the ledger"), store.lastError() + error);
        });
    });
    figures.floor = measured([&] { return rewriteFloor(store, directory.path()); });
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
        constexpr double unset = std::numeric_limits<double>::max();
        RunFigures best{{unset, unset}, {unset, unset}};
        out << grouped(demo.lines) << " lines, " << demo.sites << " sites\n";
        out << "run   generate ms   floor ms   ratio   generate CPU ms   floor CPU ms   ratio\n";
        const auto report = [&out](const QString &run, const RunFigures &figures) {
            out << run.leftJustified(4) << milliseconds(figures.generated.wallMs).rightJustified(13)
                << milliseconds(figures.floor.wallMs).rightJustified(11)
                << ratioText(figures.generated.wallMs, figures.floor.wallMs).rightJustified(8)
                << milliseconds(figures.generated.cpuMs).rightJustified(18)
                << milliseconds(figures.floor.cpuMs).rightJustified(15)
                << ratioText(figures.generated.cpuMs, figures.floor.cpuMs).rightJustified(8)
                << '\n';
            out.flush();
        };
        for (int run = 1; run <= runCount; ++run) {
            const RunFigures figures = generateAndRewrite(demo);
            keepLeast(&best.generated, figures.generated);
            keepLeast(&best.floor, figures.floor);
            report(QString::number(run), figures);
        }
        report(QStringLiteral("best"), best);
    });
}
