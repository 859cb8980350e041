// How a list of a site's whole history behaves on a big ledger: the biggest site's lines in the
// lazy ledger list, its first screen, its total, a scroll to the end and a read of every row (as
// printing and export read them), with the peak memory of the process.
//
//   ledger_list_bench --run DIR    (a run directory made by cxycg-admin demo)

#include "bench_support.h"
#include "data/database.h"
#include "lists/ledger_list_model.h"
#include "sales/sales_table_window.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runOption = runDirectoryOption();
    parser.addOption(runOption);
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

        LedgerListModel model(database, salesTableColumns());
        LedgerQuery query;
        query.table = LedgerTable::ApprovedLines;
        query.site = site;
        QElapsedTimer timer;
        timer.start();
        QString error;
        require(model.load(query, &error), u"load"_s, error);
        const double loadMs = elapsedMs(timer);
        readScreen(model, 0);
        out << "first screen (IDs, total and 30 rows): " << milliseconds(elapsedMs(timer))
            << " ms, of which the IDs and the total " << milliseconds(loadMs) << " ms; total "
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
        out << "every row read: " << milliseconds(elapsedMs(timer)) << " ms ("
            << grouped(characters) << " characters, " << model.pagesKept() << " pages kept)\n";
        out << "peak memory: " << QString::number(peakMegabytes(), 'f', 0) << " MB\n";
    });
}
