/*
 * Fills the approval window's drop-down lists in timed turns. start() resets the position and runs
 * a first short turn at once. runTurn() calls step() until its budget is spent, reports the values
 * found through valuesFound(), and schedules the next turn with a zero-interval single-shot timer.
 * m_column, m_values and m_handedOn carry the position from one turn to the next, and cancel()
 * resets them.
 */
#include "approval/line_value_lists.h"

#include "approval/approval_queries.h"

#include <QElapsedTimer>

namespace cxycg {

LineValueLists::LineValueLists(Database &database, QObject *parent)
    : QObject(parent), m_database(database)
{
    m_nextTurn.setSingleShot(true);
    m_nextTurn.setInterval(0);
    connect(&m_nextTurn, &QTimer::timeout, this, [this] { runTurn(turnMs); });
}

void LineValueLists::start(LedgerTable table, const QString &site, const QList<LineColumn> &columns)
{
    cancel();
    m_table = table;
    m_site = site;
    m_columns = columns;
    m_running = true;
    runTurn(firstTurnMs);
}

void LineValueLists::cancel()
{
    m_nextTurn.stop();
    m_running = false;
    m_column = -1;
    m_values.clear();
    m_handedOn = 0;
}

void LineValueLists::runTurn(int budgetMs)
{
    QElapsedTimer turn;
    turn.start();
    // One list per column, so a column this turn did not reach is carried as an empty list.
    QList<QStringList> found(m_columns.size());
    QString error;
    bool more = true;
    while (more && turn.elapsed() < budgetMs)
        more = step(&found, &error);
    if (!error.isEmpty()) {
        // On a store error the values gathered this turn are dropped, not reported.
        cancel();
        emit failed(error);
        return;
    }
    if (more)
        m_nextTurn.start();
    else
        cancel();
    emit valuesFound(found);
}

bool LineValueLists::step(QList<QStringList> *found, QString *error)
{
    // The current column is used up, or there is none yet because cancel() left m_column at -1 and
    // m_values empty, so the next column is read whole.
    if (m_handedOn >= m_values.size()) {
        if (++m_column >= m_columns.size())
            return false;
        m_handedOn = 0;
        if (!readLineValues(m_database, m_table, m_site, m_columns.at(m_column), &m_values,
                            error)) {
            return false;
        }
    }
    (*found)[m_column] << m_values.mid(m_handedOn, valuesPerShare);
    m_handedOn += valuesPerShare;
    // E.g. 2500 values are handed on at 0, 1000 and 2000; after the third share m_handedOn is
    // 3000, so the turn goes on only if a later column remains.
    return m_handedOn < m_values.size() || m_column + 1 < m_columns.size();
}

} // namespace cxycg
