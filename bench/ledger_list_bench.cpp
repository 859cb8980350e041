// How a list of a site's whole history behaves on a big ledger: the biggest site's lines in the
// lazy ledger list, its first screen, its total, a scroll to the end and a read of every row (as
// printing and export read them), with the peak memory of the process. The first screen and the
// read of every row are each alternated with their floor: plain SQL reading the same cells as
// texts (the count and the total and the first 30 rows; every row in one statement).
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

// The least a first screen takes: how many rows there are and their total, and the first 30.
double floorFirstScreen(Database &database, const QString &from, const QString &site,
                        const QString &columns)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery counted = select(
        database,
        u"SELECT COUNT(*), SUM(num(\"%1\")) "_s.arg(lineColumnName(LineColumn::PurchaseAmount)) +
            from,
        {site});
    require(counted.next(), u"floor"_s, u"no count"_s);
    QSqlQuery first = select(
        database, u"SELECT "_s + columns + u" "_s + from + u" ORDER BY \"ID\" LIMIT 30"_s, {site});
    readCells(first);
    return elapsedMs(timer);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runOption = runDirectoryOption();
    parser.addOption(runOption);
    const QCommandLineOption runsOption(u"runs"_s, u"runs, each alternated with the floor"_s,
                                        u"N"_s, u"3"_s);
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

        const int runs = positiveNumber(parser, runsOption, 3);
        const QString from =
            u"FROM \"采购出入库的副本\" WHERE \"%1\" = ?"_s.arg(lineColumnName(LineColumn::Site));
        const QString columns = shownColumns(salesTableColumns());
        LedgerQuery query;
        query.table = LedgerTable::ApprovedLines;
        query.site = site;
        double bestScreen = 0;
        double bestScreenFloor = 0;
        double bestEvery = 0;
        double bestEveryFloor = 0;
        const auto best = [](double &kept, double ms) {
            kept = kept == 0 ? ms : std::min(kept, ms);
        };
        for (int run = 0; run < runs; ++run) {
            LedgerListModel model(database, salesTableColumns());
            QElapsedTimer timer;
            timer.start();
            QString error;
            require(model.load(query, &error), u"load"_s, error);
            const double loadMs = elapsedMs(timer);
            readScreen(model, 0);
            const double screenMs = elapsedMs(timer);
            const double screenFloorMs = floorFirstScreen(database, from, site, columns);
            out << "first screen (IDs, total and 30 rows): " << milliseconds(screenMs)
                << " ms, of which the IDs and the total " << milliseconds(loadMs) << " ms; floor "
                << milliseconds(screenFloorMs) << " ms; total "
                << QString::number(model.total(), 'f', 2) << "\n";
            timer.restart();
            readScreen(model, model.rowCount() - 30);
            out << "scroll to the end: " << milliseconds(elapsedMs(timer)) << " ms\n";
            timer.restart();
            const RowSource &rows = model;
            qint64 characters = 0;
            for (int row = 0; row < rows.rowCount(); ++row) {
                for (int column = 0; column < rows.columnCount(); ++column)
                    characters += rows.text(row, column).size();
            }
            const double everyMs = elapsedMs(timer);
            timer.restart();
            QSqlQuery all = select(
                database, u"SELECT "_s + columns + u" "_s + from + u" ORDER BY \"ID\""_s, {site});
            const qint64 floorCharacters = readCells(all);
            const double everyFloorMs = elapsedMs(timer);
            out << "every row read: " << milliseconds(everyMs) << " ms (" << grouped(characters)
                << " characters, " << model.pagesKept() << " pages kept); floor "
                << milliseconds(everyFloorMs) << " ms (" << grouped(floorCharacters)
                << " characters)\n";
            best(bestScreen, screenMs);
            best(bestScreenFloor, screenFloorMs);
            best(bestEvery, everyMs);
            best(bestEveryFloor, everyFloorMs);
        }
        out << "best first screen " << milliseconds(bestScreen) << " ms, floor "
            << milliseconds(bestScreenFloor)
            << " ms: " << QString::number(bestScreen / bestScreenFloor, 'f', 1) << "× the floor\n";
        out << "best every row " << milliseconds(bestEvery) << " ms, floor "
            << milliseconds(bestEveryFloor)
            << " ms: " << QString::number(bestEvery / bestEveryFloor, 'f', 1) << "× the floor\n";
        out << "peak memory: " << QString::number(peakMegabytes(), 'f', 0) << " MB\n";
    });
}
