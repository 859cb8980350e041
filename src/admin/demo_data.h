#pragma once

#include <QString>
#include <functional>

namespace cxycg {

class Database;

struct DemoOptions {
    int sites = 12;
    int lines = 5000;
    quint64 seed = 1;
};

// Fills a ledger store with realistic generated data: sites, pending and approved purchase lines
// (the approved ones grouped into approval runs with their issue numbers), remitters and
// remittances, living expenses and print headers. The same options and seed give the same data.
// Everything is written in one transaction. progress receives the lines written so far.
bool generateDemoData(Database &database, const DemoOptions &options, QString *error,
                      const std::function<void(int)> &progress = {});

} // namespace cxycg
