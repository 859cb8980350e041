#include "purchasing/goods_search.h"

#include "data/database.h"
#include "data/sql_dialect.h"
#include "purchasing/line_store.h"

#include <QSqlError>
#include <limits>

namespace cxycg {

GoodsSearch::GoodsSearch(Database &database, QObject *parent)
    : QObject(parent), m_database(database)
{
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this,
            [this] { readSlice(qint64(sliceMs) * 1000 * 1000); });
}

void GoodsSearch::start(const QString &goodsName)
{
    cancel();
    m_goodsName = goodsName;
    m_table = 0;
    m_tableStarted = false;
    m_running = true;
    if (goodsName.isEmpty()) {
        stop(true, QString());
        return;
    }
    m_nextSlice.start();
}

void GoodsSearch::cancel()
{
    ++m_generation;
    m_nextSlice.stop();
    // The statement is finished so that the store keeps no read open for a search nobody wants.
    m_query.finish();
    m_query = QSqlQuery();
    m_running = false;
}

void GoodsSearch::finish()
{
    while (m_running)
        readSlice(std::numeric_limits<qint64>::max());
}

bool GoodsSearch::startTable(QString *error)
{
    const LedgerTable table = goodsSearchTables[m_table];
    m_query = QSqlQuery(m_database.connection());
    // Not forward-only: some drivers read such a result row by row from the server and drop its
    // rest when another statement runs on the connection, as the list's page reads do between
    // two slices.
    if (!run(m_query, goodsSearchStatement(m_database, table, QStringLiteral("\"ID\"")),
             {m_goodsName.toLower()})) {
        *error = errorText(m_query.lastError());
        return false;
    }
    m_tableStarted = true;
    return true;
}

void GoodsSearch::readSlice(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    const quint64 generation = m_generation;
    while (m_running) {
        QString error;
        if (!m_tableStarted && !startTable(&error)) {
            stop(false, error);
            return;
        }
        LedgerRows rows{goodsSearchTables[m_table], {}};
        bool more = true;
        while ((more = m_query.next())) {
            rows.ids.append(m_query.value(0).toLongLong());
            // The clock is asked now and then: it costs more than reading an ID.
            if (rows.ids.size() % 256 == 0 && clock.nsecsElapsed() > budgetNs)
                break;
        }
        if (!more && m_query.lastError().isValid()) {
            stop(false, errorText(m_query.lastError()));
            return;
        }
        if (!rows.ids.isEmpty())
            emit found(rows);
        if (generation != m_generation) // a slot started another search or cancelled this one
            return;
        if (!more) {
            m_query.finish();
            m_tableStarted = false;
            if (++m_table == int(std::size(goodsSearchTables))) {
                stop(true, QString());
                return;
            }
        }
        if (clock.nsecsElapsed() > budgetNs) {
            m_nextSlice.start();
            return;
        }
    }
}

void GoodsSearch::stop(bool succeeded, const QString &error)
{
    cancel();
    emit finished(succeeded, error);
}

} // namespace cxycg
