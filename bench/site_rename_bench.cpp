// How long renaming a site takes when the site has about 100,000 purchase lines: the site row
// and every pending and approved line of the site change in one transaction. The store is a
// generated ledger of two sites, so the rename also has to leave the other site's lines alone.
//
//   site_rename_bench [--lines N] [--sites N] [--pg-host DIR --pg-port PORT]
//
// With --pg-host the same runs on PostgreSQL as well, in a database of its own that is created
// for the run and dropped afterwards.

#include "admin/demo_data.h"
#include "data/data_components.h"
#include "data/database.h"
#include "data/sql_dialect.h"
#include "masterdata/site_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace {

using namespace cxycg;

constexpr int rounds = 3;
const QString benchDatabase = QStringLiteral("cxycg_site_rename_bench");

struct BenchFailure {
    QString message;
};

void require(bool succeeded, const QString &what, const QString &error)
{
    if (!succeeded)
        throw BenchFailure{what + QStringLiteral(": ") + error};
}

QString grouped(qint64 number)
{
    return QLocale(QLocale::English).toString(number);
}

struct Options {
    int lines = 200000;
    int sites = 2;
    QString pgHost;
    int pgPort = 5432;
};

// The site with the most lines and how many it has.
QPair<QString, qint64> biggestSite(Database &database)
{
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
    const QVariant count = database.scalar(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM \"采购出入库\" WHERE \"仓库名称\" = ?) + "
                       "(SELECT COUNT(*) FROM \"采购出入库的副本\" WHERE \"仓库名称\" = ?)"),
        {site, site});
    require(count.isValid(), QStringLiteral("count"), database.lastError());
    return count.toLongLong();
}

double renameOnce(DataComponents &data, const QString &from, const QString &to, qint64 lines)
{
    QElapsedTimer timer;
    timer.start();
    const ChangeResult result = renameSite(data, from, to);
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    require(result.isDone(), QStringLiteral("rename"), result.message);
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
    if (config.backend == Backend::PostgreSql)
        require(data.shared.execute(QStringLiteral("ANALYZE")), QStringLiteral("analyze"),
                data.shared.lastError());

    const auto [site, lines] = biggestSite(data.shared);
    const QString renamed = site + QStringLiteral("（新）");
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        times << renameOnce(data, site, renamed, lines);
        times << renameOnce(data, renamed, site, lines);
    }
    out << label << ": renaming a site of " << grouped(lines) << " lines (of "
        << grouped(options.lines) << " in the store): best "
        << QString::number(*std::min_element(times.begin(), times.end()), 'f', 1) << " ms, worst "
        << QString::number(*std::max_element(times.begin(), times.end()), 'f', 1) << " ms over "
        << times.size() << " renames\n";
    out.flush();
}

DatabaseConfig postgresConfig(const Options &options, const QString &database)
{
    DatabaseConfig config;
    config.backend = Backend::PostgreSql;
    config.host = options.pgHost;
    config.port = options.pgPort;
    config.databaseName = database;
    config.user = QStringLiteral("postgres");
    return config;
}

// The bench's own database, created empty; dropped again when the object goes.
class PostgresDatabase {
public:
    explicit PostgresDatabase(const Options &options)
    {
        require(m_admin.open(postgresConfig(options, QStringLiteral("postgres"))),
                QStringLiteral("PostgreSQL"), m_admin.lastError());
        m_admin.execute(QStringLiteral("SET client_min_messages TO warning"));
        drop();
        require(m_admin.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE "
                                               "template0")
                                    .arg(benchDatabase)),
                QStringLiteral("create database"), m_admin.lastError());
    }
    ~PostgresDatabase() { drop(); }
    PostgresDatabase(const PostgresDatabase &) = delete;
    PostgresDatabase &operator=(const PostgresDatabase &) = delete;

private:
    void drop()
    {
        m_admin.execute(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(benchDatabase));
    }

    Database m_admin;
};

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
    const QCommandLineOption hostOption(QStringLiteral("pg-host"),
                                        QStringLiteral("PostgreSQL socket directory or host."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption portOption(QStringLiteral("pg-port"),
                                        QStringLiteral("PostgreSQL port."), QStringLiteral("PORT"));
    parser.addOptions({linesOption, sitesOption, hostOption, portOption});
    parser.process(application);

    Options options;
    const auto number = [&](const QCommandLineOption &option, int fallback) {
        if (!parser.isSet(option))
            return fallback;
        bool isNumber = false;
        const int value = parser.value(option).toInt(&isNumber);
        require(isNumber && value > 0, option.names().first(),
                QStringLiteral("wants a positive number, not ") + parser.value(option));
        return value;
    };
    options.lines = number(linesOption, options.lines);
    options.sites = number(sitesOption, options.sites);
    options.pgHost = parser.value(hostOption);
    options.pgPort = number(portOption, options.pgPort);
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    try {
        const Options options = parseOptions(application);
        QTemporaryDir directory;
        require(directory.isValid(), QStringLiteral("temp"), directory.errorString());
        benchStore(out, QStringLiteral("SQLite"),
                   DatabaseConfig::sqlite(directory.filePath(QStringLiteral("cxycg.mdb"))),
                   options);
        if (!options.pgHost.isEmpty()) {
            PostgresDatabase database(options);
            benchStore(out, QStringLiteral("PostgreSQL"), postgresConfig(options, benchDatabase),
                       options);
        }
    } catch (const BenchFailure &failure) {
        out.flush();
        QTextStream(stderr) << failure.message << '\n';
        return 1;
    }
    return 0;
}
