#pragma once

// What the workstation soak concludes from the figures and the store, apart from reading them:
// the percentiles it prints, whether every reported line is in the store once, whether running
// numbers are doubled or skipped, and how long the watch took to notice each store. Header-only,
// QtCore only, so that the bench stays one program and the conclusions can be tried on small
// cases of their own.

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace cxycg::bench {

// The value below which the given percent of the sorted values lie (nearest rank); 0 for none.
inline double percentile(const QList<double> &sorted, double percent)
{
    if (sorted.isEmpty())
        return 0;
    const auto rank = static_cast<qsizetype>(std::ceil(percent / 100.0 * double(sorted.size())));
    return sorted.at(std::clamp<qsizetype>(rank, 1, sorted.size()) - 1);
}

struct LineCheck {
    qsizetype lost = 0;       // reported stored, not in the store
    qsizetype doubled = 0;    // copies beyond the reported ones
    qsizetype unreported = 0; // lines in the store that nobody reported stored
};

// Compares the marks of the lines the workstations reported stored with how often each mark
// occurs in the store.
inline LineCheck checkLines(const QHash<QString, int> &inStore, const QStringList &reported)
{
    LineCheck check;
    QHash<QString, int> expected;
    for (const QString &mark : reported)
        ++expected[mark];
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const int found = inStore.value(it.key());
        check.lost += std::max(0, it.value() - found);
        check.doubled += std::max(0, found - it.value());
    }
    for (auto it = inStore.cbegin(); it != inStore.cend(); ++it) {
        if (!expected.contains(it.key()))
            check.unreported += it.value();
    }
    return check;
}

struct NumberCheck {
    qsizetype duplicates = 0; // rows beyond the first of a number
    qsizetype missing = 0;    // numbers skipped between the lowest and the highest
};

// The running numbers of a table, each read by its last `digits` characters.
inline NumberCheck checkRunningNumbers(const QStringList &numbers, int digits)
{
    NumberCheck check;
    QSet<qint64> counters;
    for (const QString &number : numbers) {
        const qint64 counter = number.right(digits).toLongLong();
        if (counters.contains(counter))
            ++check.duplicates;
        counters.insert(counter);
    }
    if (!counters.isEmpty()) {
        const auto [low, high] = std::minmax_element(counters.cbegin(), counters.cend());
        check.missing = (*high - *low + 1) - counters.size();
    }
    return check;
}

// The delay of each store's announcement (began, done; µs): from its beginning to the first
// notice (µs, sorted) at or after its end, in ms. Stores no notice followed are counted in
// *unnoticed and have no delay.
inline QList<double> noticeDelays(const QList<QPair<qint64, qint64>> &announced,
                                  const QList<qint64> &sortedNotices, qsizetype *unnoticed)
{
    QList<double> delays;
    *unnoticed = 0;
    for (const auto &[began, done] : announced) {
        const auto first = std::lower_bound(sortedNotices.cbegin(), sortedNotices.cend(), done);
        if (first == sortedNotices.cend())
            ++*unnoticed;
        else
            delays << double(*first - began) / 1000.0;
    }
    return delays;
}

} // namespace cxycg::bench
