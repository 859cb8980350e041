// How long renaming a site takes when the site has about 100,000 purchase lines: the site row
// and every pending and approved line of the site change in one transaction. The store is a
// generated ledger of two sites, so the rename also has to leave the other site's lines alone.
//
//   site_rename_bench [--lines N] [--sites N] [--pg-host DIR --pg-port PORT]
//
// With --pg-host the same runs on PostgreSQL as well, in a database of its own that is created
// for the run and dropped afterwards.

#include "admin/demo_data.h"
#include "bench_support.h"
#include "data/data_components.h"
#include "data/database.h"
#include "data/sql_dialect.h"
#include "masterdata/site_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace {

using namespace cxycg;
using namespace cxycg::bench;

// Each round renames the site there and back, so a run holds twice this many timed renames, 6 by
// default, and every round starts from the site's own name.
constexpr int rounds = 3;
const QString benchDatabase = QStringLiteral("cxycg_site_rename_bench");

// These defaults stand when an option is absent, because parseOptions passes them to
// positiveNumber as the fallback.
struct Options {
    int lines = 200000;
    int sites = 2;
    PostgresServer postgres;
};

// The site with the most lines and how many it has.
QPair<QString, qint64> biggestSite(Database &database)
{
    // UNION ALL keeps every row of both tables, so a site's count covers its pending and its
    // approved lines together. On empty tables no row comes back, and the require stops the bench.
    const QString sql = QStringLiteral(
        "SELECT \"仓库名称\", COUNT(*) FROM (SELECT \"仓库名称\" FROM \"采购出入库\" UNION ALL "
        "SELECT \"仓库名称\" FROM \"采购出入库的副本\") AS lines GROUP BY \"仓库名称\" "
        "ORDER BY COUNT(*) DESC LIMIT 1");
    QSqlQuery query(database.connection());
    require(query.exec(sql) && query.next(), QStringLiteral("biggest site"),
            errorText(query.lastError()));
    return {query.value(0).toString(), query.value(1).toLongLong()};
}

qint64 linesOf(Database &database, const QString &site)
{
    // The site is bound twice, once for each placeholder, and the two per-table counts are added
    // into one figure that can be compared with biggestSite's.
    const QVariant count = database.scalar(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM \"采购出入库\" WHERE \"仓库名称\" = ?) + "
                       "(SELECT COUNT(*) FROM \"采购出入库的副本\" WHERE \"仓库名称\" = ?)"),
        {site, site});
    require(count.isValid(), QStringLiteral("count"), database.lastError());
    return count.toLongLong();
}

double renameOnce(DataComponents &data, const QString &from, const QString &to, qint64 lines)
{
    // Only renameSite is timed; the count checks below run after the clock has been read.
    QElapsedTimer timer;
    timer.start();
    const ChangeResult result = renameSite(data, from, to);
    const double elapsed = elapsedMs(timer);
    require(result.isDone(), QStringLiteral("rename"), result.message);
    // Every line must have moved and none may stay behind. For example, with 100,000 lines the new
    // name must count 100,000 and the old name 0, or the run stops.
    require(linesOf(data.shared, to) == lines && linesOf(data.shared, from) == 0,
            QStringLiteral("rename"), QStringLiteral("not every line of the site was renamed"));
    return elapsed;
}

void benchStore(QTextStream &out, const QString &label, const DatabaseConfig &config,
                const Options &options)
{
    DataComponents data;
    require(data.shared.open(config, true), config.description(), data.shared.lastError());
    require(data.shared.createTemplate(QString()), QStringLiteral("schema"),
            data.shared.lastError());
    DemoOptions demo;
    demo.lines = options.lines;
    demo.sites = options.sites;
    QString error;
    require(generateDemoData(data.shared, demo, &error), QStringLiteral("demo data"), error);
    // ANALYZE collects planner statistics for the rows just generated. Without it, the PostgreSQL
    // renames would be planned without figures for the new data.
    if (config.backend == Backend::PostgreSql)
        require(data.shared.execute(QStringLiteral("ANALYZE")), QStringLiteral("analyze"),
                data.shared.lastError());

    // The site is picked after generation, and its line count is what each rename is checked
    // against.
    const auto [site, lines] = biggestSite(data.shared);
    // Renaming back to the original name in the same round restores the store, so every round
    // renames the same lines.
    const QString renamed = site + QStringLiteral("（新）");
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        times << renameOnce(data, site, renamed, lines);
        times << renameOnce(data, renamed, site, lines);
    }
    // Only the extremes over all renames are printed: the fastest and slowest single rename, with
    // no average.
    out << label << ": renaming a site of " << grouped(lines) << " lines (of "
        << grouped(options.lines) << " in the store): best "
        << milliseconds(*std::min_element(times.begin(), times.end())) << " ms, worst "
        << milliseconds(*std::max_element(times.begin(), times.end())) << " ms over "
        << times.size() << " renames\n";
    // Flushing here puts the SQLite line on screen before the PostgreSQL store is generated.
    out.flush();
}

Options parseOptions(const QCoreApplication &application)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption linesOption(QStringLiteral("lines"),
                                         QStringLiteral("Purchase lines in the store."),
                                         QStringLiteral("N"));
    const QCommandLineOption sitesOption(QStringLiteral("sites"),
                                         QStringLiteral("Sites the lines are spread over."),
                                         QStringLiteral("N"));
    const PostgresOptions postgresOptions;
    parser.addOptions({linesOption, sitesOption});
    postgresOptions.addTo(parser);
    parser.process(application);

    Options options;
    options.lines = positiveNumber(parser, linesOption, options.lines);
    options.sites = positiveNumber(parser, sitesOption, options.sites);
    options.postgres = postgresOptions.read(parser);
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    return runBench(out, [&] {
        const Options options = parseOptions(application);
        // The SQLite file lives in this temporary directory, which is removed when the lambda
        // ends.
        QTemporaryDir directory;
        require(directory.isValid(), QStringLiteral("temp"), directory.errorString());
        benchStore(out, QStringLiteral("SQLite"),
                   DatabaseConfig::sqlite(directory.filePath(QStringLiteral("cxycg.mdb"))),
                   options);
        // PostgreSQL runs only when its connection options were given; SQLite always runs first.
        if (options.postgres.isGiven()) {
            ThrowawayDatabases databases(options.postgres);
            databases.create(benchDatabase);
            benchStore(out, QStringLiteral("PostgreSQL"), options.postgres.config(benchDatabase),
                       options);
        }
    });
}
