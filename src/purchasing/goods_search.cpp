/*
 * Runs the goods-name search as a chain of single-shot, zero-interval timer turns. start resets
 * the state and arms the timer, and each turn reads the current table's rows for about sliceMs
 * milliseconds and emits found. When a table runs out, the next one in goodsSearchTables is
 * opened, until the last one ends with finished. A generation counter, bumped by every cancel (and
 * so by every start and stop), lets a turn notice that a slot it signalled started or dropped a
 * search, and return at once. When looking for the first line of each specification, rows gather
 * in a hash and are emitted, in ID order, only once a table is done.
 */
#include "purchasing/goods_search.h"

#include "data/database.h"
#include "data/sql_dialect.h"
#include "purchasing/line_store.h"

#include <QSqlError>
#include <algorithm>
#include <limits>

namespace cxycg {

GoodsSearch::GoodsSearch(Database &database, QObject *parent)
    : QObject(parent), m_database(database)
{
    // Single shot, so a turn re-arms the timer only when work is left; a zero interval fires on
    // the next turn of the event loop, after waiting events such as key presses.
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this,
            [this] { readSlice(qint64(sliceMs) * 1000 * 1000); });
}

void GoodsSearch::start(const QString &goodsName, Finding finding)
{
    // The old search is cancelled first, so its reader and hash are dropped and its generation
    // ends before the new state is set.
    cancel();
    m_goodsName = goodsName;
    m_finding = finding;
    m_table = 0;
    m_tableStarted = false;
    m_running = true;
    // An empty text still ends through stop, with finished(true), so every start is answered by
    // one finished.
    if (goodsName.isEmpty()) {
        stop(true, QString());
        return;
    }
    m_nextSlice.start();
}

void GoodsSearch::cancel()
{
    // A turn compares this with its own snapshot; any cancel, including the one inside start and
    // stop, makes a running turn return without touching the new state.
    ++m_generation;
    m_nextSlice.stop();
    // The statement is finished so that the store keeps no read open for a search nobody wants.
    m_rows.reset();
    m_firstLines.clear();
    m_running = false;
}

void GoodsSearch::finish()
{
    // Each turn gets an unlimited budget, so it reads to the end of the tables. The loop goes on
    // while a search runs, so a search started from a found slot is read out too.
    while (m_running)
        readSlice(std::numeric_limits<qint64>::max());
}

bool GoodsSearch::startTable(QString *error)
{
    const LedgerTable table = goodsSearchTables[m_table];
    const QString statement = m_finding == Finding::Lines
                                  ? goodsSearchStatement(m_database, table)
                                  : goodsSpecificationsStatement(m_database, table);
    // The rows are read a slice at a time, with the list's page reads between two slices. On
    // SQLite they are read through its own calls, a fraction of the driver's cost per row.
    m_rows = std::make_unique<StoreRows>(m_database, statement, QVariantList{m_goodsName.toLower()},
                                         StoreRows::Reading::Resumable);
    // On failure the reader is dropped, so the next turn does not read from a statement that never
    // opened.
    if (!m_rows->error().isEmpty()) {
        *error = m_rows->error();
        m_rows.reset();
        return false;
    }
    m_tableStarted = true;
    return true;
}

void GoodsSearch::readSlice(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    // Snapshot of the generation: found may run slots that start or cancel a search.
    const quint64 generation = m_generation;
    while (m_running) {
        QString error;
        // A table is opened lazily: at the first turn, and again after each table runs out.
        if (!m_tableStarted && !startTable(&error)) {
            stop(false, error);
            return;
        }
        LedgerRows rows{goodsSearchTables[m_table], {}};
        QStringList specifications;
        bool more = true;
        // more ends false either at the end of the table or on a read failure; the error text
        // tells which.
        while ((more = m_rows->next())) {
            const qint64 id = m_rows->integer(0);
            if (m_finding == Finding::Lines) {
                rows.ids.append(id);
            } else {
                const QString specification = m_rows->value(1).toString();
                const auto first = m_firstLines.constFind(specification);
                // The statement gives rows in no set order, so the smallest ID is kept: rows (7,
                // "A") then (3, "A") leave "A" → 3.
                if (first == m_firstLines.cend() || id < first.value())
                    m_firstLines.insert(specification, id);
            }
            // The clock is asked now and then: it costs more than reading a row.
            if (++m_rowsRead % 256 == 0 && clock.nsecsElapsed() > budgetNs)
                break;
        }
        if (!more && !m_rows->error().isEmpty()) {
            stop(false, m_rows->error());
            return;
        }
        // First lines are handed over only when the whole table is read, because a smaller ID for
        // a text can come last.
        if (!more && m_finding == Finding::FirstOfEachSpecification)
            takeFirstLines(&rows, &specifications);
        if (!rows.ids.isEmpty())
            emit found(rows, specifications);
        if (generation != m_generation) // a slot started another search or cancelled this one
            return;
        if (!more) {
            m_rows.reset();
            m_tableStarted = false;
            // Past the last table the search succeeded.
            if (++m_table == int(std::size(goodsSearchTables))) {
                stop(true, QString());
                return;
            }
        }
        // The budget is checked after a table ends as well, so the next table opens in the same
        // turn only while time is left.
        if (clock.nsecsElapsed() > budgetNs) {
            m_nextSlice.start();
            return;
        }
    }
}

// Sorting the (ID, text) pairs puts the lines in ID order, the order the Lines search gives them,
// and keeps each text beside its ID.
void GoodsSearch::takeFirstLines(LedgerRows *rows, QStringList *specifications)
{
    QList<std::pair<qint64, QString>> byId;
    byId.reserve(m_firstLines.size());
    for (auto line = m_firstLines.cbegin(); line != m_firstLines.cend(); ++line)
        byId.append({line.value(), line.key()});
    // Cleared so the next table starts with an empty hash.
    m_firstLines.clear();
    std::sort(byId.begin(), byId.end());
    for (const auto &[id, specification] : std::as_const(byId)) {
        rows->ids.append(id);
        specifications->append(specification);
    }
}

void GoodsSearch::stop(bool succeeded, const QString &error)
{
    // Cancelling first frees the reader and clears isRunning before finished is emitted, so a slot
    // may start another search.
    cancel();
    emit finished(succeeded, error);
}

} // namespace cxycg
