// How long the purchase entry's goods search takes on a big ledger: the case-insensitive
// contains-search on the goods name over the pending and the approved lines, as the entry window
// runs it a second after the operator stops typing. Run it on a generated run directory:
//
//   cxycg-admin demo DIR --sites 100 --lines 1000000
//   goods_search_bench DIR
//
// Each name is searched five times; the median is printed with the number of lines found. The
// search walks the distinct goods names through an index on "商品名称" of both line tables; on a
// store without that index every step of the walk scans the table.

#include "bench_support.h"
#include "data/database.h"
#include "purchasing/line_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

using namespace cxycg;
using namespace cxycg::bench;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 2) {
        out << "usage: goods_search_bench RUN_DIRECTORY\n";
        return 2;
    }
    Database database;
    if (!database.open(DatabaseConfig::forRunDirectory(arguments.at(1)))) {
        out << "cannot open the store: " << database.lastError() << '\n';
        return 1;
    }
    const qint64 lines =
        database
            .scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM \"采购出入库\") + "
                                   "(SELECT COUNT(*) FROM \"采购出入库的副本\")"))
            .toLongLong();
    out << "lines in the store: " << lines << '\n';

    // A name nobody bought (the whole scan, no rows), a rare specification-like text, a name
    // typed in the wrong case, and a common goods name that finds one line in twenty.
    const QStringList names{QStringLiteral("不锈钢合页"), QStringLiteral("角磨机切割"),
                            QStringLiteral("pvc线"), QStringLiteral("膨胀螺丝")};
    for (const QString &name : names) {
        QList<double> times;
        qsizetype found = 0;
        for (int round = 0; round < 5; ++round) {
            QList<FoundLine> result;
            QString error;
            QElapsedTimer timer;
            timer.start();
            if (!searchGoods(database, name, &result, &error)) {
                out << "search failed: " << error << '\n';
                return 1;
            }
            times << elapsedMs(timer);
            found = result.size();
        }
        std::sort(times.begin(), times.end());
        out << QStringLiteral("%1: %2 lines found, median %3 ms (min %4 ms)\n")
                   .arg(name)
                   .arg(found)
                   .arg(milliseconds(times.at(2)), milliseconds(times.first()));
    }
    return 0;
}
