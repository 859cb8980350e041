// How a list of a site's whole history behaves on a big ledger: the biggest site's lines in the
// lazy ledger list, its first screen, its total, a scroll to the end and a read of every row (as
// printing and export read them), with the peak memory of the process. The first screen and the
// read of every row are each alternated with their floor: plain SQL reading the same cells as
// texts (the count and the total and the first 30 rows; every row in one statement). The read of
// every row prints a digest of the texts, so two builds can be seen to give the same.
//
//   ledger_list_bench --run DIR [--runs N]   (a run directory made by cxycg-admin demo)

#include "bench_support.h"
#include "data/database.h"
#include "lists/ledger_list_model.h"
#include "sales/sales_table_window.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <sys/resource.h>
#include <time.h>

namespace {

using namespace cxycg;
using namespace cxycg::bench;
using namespace Qt::StringLiterals;

// The first screen: the rows a view of about 30 lines shows.
void readScreen(const LedgerListModel &model, int firstRow)
{
    for (int row = firstRow; row < std::min(model.rowCount(), firstRow + 30); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            model.text(row, column);
    }
}

// The stored columns the list shows, as a plain select list.
QString shownColumns(const QList<LedgerListColumn> &columns)
{
    QStringList names{u"\"ID\""_s};
    for (const LedgerListColumn &column : columns) {
        if (column.kind == LedgerListColumn::Kind::Line)
            names << u"\"%1\""_s.arg(lineColumnName(column.column));
    }
    return names.join(u", "_s);
}

// Reads every cell of the query's rows as text; answers the characters read.
qint64 readCells(QSqlQuery &query)
{
    qint64 characters = 0;
    const int columns = query.record().count();
    while (query.next()) {
        for (int column = 0; column < columns; ++column)
            characters += query.value(column).toString().size();
    }
    return characters;
}

// Wall-clock and CPU time of the thread since it started: on a machine shared with other work
// the wall clock counts the time others had the processor, the CPU time does not.
class Stopwatch {
public:
    struct Figures {
        double wallMs = 0;
        double cpuMs = 0;
    };

    Stopwatch() { m_wall.start(), m_cpuStart = threadCpuNs(); }
    Figures figures() const
    {
        return {elapsedMs(m_wall), static_cast<double>(threadCpuNs() - m_cpuStart) / 1e6};
    }

private:
    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    QElapsedTimer m_wall;
    qint64 m_cpuStart = 0;
};

QString figuresText(const Stopwatch::Figures &figures)
{
    return milliseconds(figures.wallMs) + u" ms (CPU "_s + milliseconds(figures.cpuMs) + u" ms)"_s;
}

// The least of each figure over the runs.
struct Best {
    Stopwatch::Figures least{1e300, 1e300};
    void add(const Stopwatch::Figures &figures)
    {
        least.wallMs = std::min(least.wallMs, figures.wallMs);
        least.cpuMs = std::min(least.cpuMs, figures.cpuMs);
    }
};

QString ratioText(const Best &program, const Best &floor)
{
    return QString::number(program.least.wallMs / floor.least.wallMs, 'f', 1) + u"× (CPU "_s +
           QString::number(program.least.cpuMs / floor.least.cpuMs, 'f', 1) + u"×)"_s;
}

// The least a first screen takes: how many rows there are and their total, and the first 30.
Stopwatch::Figures floorFirstScreen(Database &database, const QString &from, const QString &site,
                                    const QString &columns)
{
    const Stopwatch stopwatch;
    QSqlQuery counted = select(
        database,
        u"SELECT COUNT(*), SUM(num(\"%1\")) "_s.arg(lineColumnName(LineColumn::PurchaseAmount)) +
            from,
        {site});
    require(counted.next(), u"floor"_s, u"no count"_s);
    QSqlQuery first = select(
        database, u"SELECT "_s + columns + u" "_s + from + u" ORDER BY \"ID\" LIMIT 30"_s, {site});
    readCells(first);
    return stopwatch.figures();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runOption = runDirectoryOption();
    parser.addOption(runOption);
    const QCommandLineOption runsOption(u"runs"_s, u"runs, each alternated with the floor"_s,
                                        u"N"_s, u"4"_s);
    parser.addOption(runsOption);
    parser.addHelpOption();
    parser.process(application);
    QTextStream out(stdout);
    return runBench(out, [&] {
        Database database;
        openRunDirectory(parser, runOption, database);
        QSqlQuery biggest = select(database, u"SELECT \"仓库名称\", COUNT(*) FROM "
                                             u"\"采购出入库的副本\" GROUP BY \"仓库名称\" "
                                             u"ORDER BY COUNT(*) DESC LIMIT 1"_s);
        require(biggest.next(), u"biggest site"_s, u"no lines"_s);
        const QString site = biggest.value(0).toString();
        out << "site " << site << ": " << grouped(biggest.value(1).toLongLong())
            << " approved lines; memory before " << QString::number(peakMegabytes(), 'f', 0)
            << " MB\n";

        const int runs = positiveNumber(parser, runsOption, 4);
        const QString from =
            u"FROM \"采购出入库的副本\" WHERE \"%1\" = ?"_s.arg(lineColumnName(LineColumn::Site));
        const QString columns = shownColumns(salesTableColumns());
        LedgerQuery query;
        query.table = LedgerTable::ApprovedLines;
        query.site = site;
        Best screen;
        Best screenFloor;
        Best every;
        Best everyFloor;
        // Which goes first swaps from run to run, so neither always finds the pages the other
        // has just read in the caches.
        for (int run = 0; run < runs; ++run) {
            const bool floorFirst = run % 2 == 1;
            LedgerListModel model(database, salesTableColumns());
            Stopwatch::Figures screenFloorFigures;
            if (floorFirst)
                screenFloorFigures = floorFirstScreen(database, from, site, columns);
            Stopwatch::Figures loadFigures;
            Stopwatch::Figures screenFigures;
            {
                const Stopwatch stopwatch;
                QString error;
                require(model.load(query, &error), u"load"_s, error);
                loadFigures = stopwatch.figures();
                readScreen(model, 0);
                screenFigures = stopwatch.figures();
            }
            if (!floorFirst)
                screenFloorFigures = floorFirstScreen(database, from, site, columns);
            out << "first screen (IDs, total and 30 rows): " << figuresText(screenFigures)
                << ", of which the IDs and the total " << figuresText(loadFigures) << "; floor "
                << figuresText(screenFloorFigures) << "; total "
                << QString::number(model.total(), 'f', 2) << "\n";
            {
                const Stopwatch stopwatch;
                readScreen(model, model.rowCount() - 30);
                out << "scroll to the end: " << figuresText(stopwatch.figures()) << "\n";
            }
            qint64 floorCharacters = 0;
            const auto readEveryRowByFloor = [&] {
                const Stopwatch stopwatch;
                QSqlQuery all =
                    select(database, u"SELECT "_s + columns + u" "_s + from + u" ORDER BY \"ID\""_s,
                           {site});
                floorCharacters = readCells(all);
                return stopwatch.figures();
            };
            Stopwatch::Figures everyFloorFigures;
            if (floorFirst)
                everyFloorFigures = readEveryRowByFloor();
            qint64 characters = 0;
            size_t digest = 0;
            Stopwatch::Figures everyFigures;
            {
                const Stopwatch stopwatch;
                const RowSource &rows = model;
                for (int row = 0; row < rows.rowCount(); ++row) {
                    for (int column = 0; column < rows.columnCount(); ++column) {
                        const QString text = rows.text(row, column);
                        characters += text.size();
                        digest = qHashMulti(digest, text);
                    }
                }
                everyFigures = stopwatch.figures();
            }
            if (!floorFirst)
                everyFloorFigures = readEveryRowByFloor();
            out << "every row read: " << figuresText(everyFigures) << ", " << grouped(characters)
                << " characters (digest " << QString::number(digest, 16) << "), "
                << model.pagesKept() << " pages kept; floor " << figuresText(everyFloorFigures)
                << ", " << grouped(floorCharacters) << " characters\n";
            screen.add(screenFigures);
            screenFloor.add(screenFloorFigures);
            every.add(everyFigures);
            everyFloor.add(everyFloorFigures);
        }
        out << "best first screen " << figuresText(screen.least) << ", floor "
            << figuresText(screenFloor.least) << ": " << ratioText(screen, screenFloor)
            << " the floor\n";
        out << "best every row " << figuresText(every.least) << ", floor "
            << figuresText(everyFloor.least) << ": " << ratioText(every, everyFloor)
            << " the floor\n";
        out << "peak memory: " << QString::number(peakMegabytes(), 'f', 0) << " MB\n";
    });
}
