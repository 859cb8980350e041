#pragma once

#include "approval/sliced_line_read.h"
#include "data/purchase_line.h"
#include "data/record_set.h"

#include <QList>
#include <QStringList>

namespace cxycg {

// The drop-down lists of the approval window: the distinct non-empty values of several line
// columns of one site's lines, each list in table order of first appearance, read in one pass
// over the lines a slice at a time (SlicedLineRead), so the lists fill while the window goes on.
class LineValueLists : public QObject {
    Q_OBJECT

public:
    explicit LineValueLists(Database &database, QObject *parent = nullptr);

    // Starts reading the columns' values; a read under way is dropped.
    void start(LedgerTable table, const QString &site, const QList<LineColumn> &columns);
    void cancel() { m_read.cancel(); }
    bool isRunning() const { return m_read.isRunning(); }

signals:
    // The values met for the first time since the last report, one list per column in the
    // order of the columns; added to what came before, they make the lists.
    void valuesFound(const QList<QStringList> &values);
    void failed(const QString &error);

private:
    SlicedLineRead m_read;
    QList<DistinctFilter> m_filters;
    QList<QStringList> m_found; // since the last report
};

} // namespace cxycg
