#pragma once

// The goods name the benches of the purchase entry search for, so that their figures compare.

#include "bench_support.h"

#include <cstdlib>

namespace cxycg::bench {

// A goods name whose search finds about the given number of lines: the one whose count of
// pending lines, times three (the approved ones hold about twice as many), comes closest.
inline QString goodsNameFinding(Database &database, qint64 lines)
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

} // namespace cxycg::bench
