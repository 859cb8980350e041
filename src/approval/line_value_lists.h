#pragma once

#include "data/purchase_line.h"
#include "data/record_set.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace cxycg {

class Database;

// The drop-down lists of the approval window: the distinct non-empty values of several line
// columns of one site's lines, each list in table order of first appearance. The store groups
// each column from the table's (site, column) index, a few milliseconds for the biggest site.
// The lists are read and handed on a column and a share of values at a time, between the turns
// of the event loop, so that lists of thousands of values fill while the window goes on. The
// first turn runs before start() returns, so a small site's lists are full at once. Starting
// again or cancelling drops what is left of the lists under way.
class LineValueLists : public QObject {
    Q_OBJECT

public:
    // How long one turn may read and hand on before the window gets the event loop back; the
    // first turn, which the caller waits for, no longer than a first screen needs.
    static constexpr int firstTurnMs = 8;
    static constexpr int turnMs = 12;
    // How many values of a list one step hands on at most.
    static constexpr int valuesPerShare = 1000;

    explicit LineValueLists(Database &database, QObject *parent = nullptr);

    // Starts reading the columns' values; lists under way are dropped.
    void start(LedgerTable table, const QString &site, const QList<LineColumn> &columns);
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    // The values found since the last report, one list per column in the order of the columns;
    // added to what came before, they make the lists.
    void valuesFound(const QList<QStringList> &values);
    void failed(const QString &error);

private:
    void runTurn(int budgetMs);
    // Reads the next column or hands on the next share of the one read into `found`; false when
    // the lists are done or the store failed.
    bool step(QList<QStringList> *found, QString *error);

    Database &m_database;
    LedgerTable m_table = LedgerTable::PendingLines;
    QString m_site;
    QList<LineColumn> m_columns;
    qsizetype m_column = -1;  // the column being handed on
    QStringList m_values;     // its values
    qsizetype m_handedOn = 0; // how many of them were handed on
    QTimer m_nextTurn;
    bool m_running = false;
};

} // namespace cxycg
