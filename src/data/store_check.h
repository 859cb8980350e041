#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace cxycg {

class Database;

struct StoreCheckReport {
    QStringList problems;                    // empty when the store is sound
    QList<QPair<QString, qint64>> rowCounts; // per ledger table, in table order

    bool isSound() const { return problems.isEmpty(); }
};

// Checks the store's integrity (SQLite's own check), that each ledger table exists with its
// columns in stored order and of their types, and counts each table's rows.
StoreCheckReport checkStore(Database &database);

// What can be checked at every start without reading the whole store: that the file is as long
// as its header says and that each ledger table exists with its columns. Without row counts.
StoreCheckReport checkStoreShape(Database &database);

} // namespace cxycg
