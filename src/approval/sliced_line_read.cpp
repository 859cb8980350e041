#include "approval/sliced_line_read.h"

#include "data/database.h"
#include "data/purchase_line.h"
#include "data/sql_dialect.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <limits>

namespace cxycg {

SlicedLineRead::SlicedLineRead(Database &database, QObject *parent, int statementLines,
                               int budgetMs)
    : QObject(parent), m_database(database), m_statementLines(statementLines), m_budgetMs(budgetMs)
{
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this,
            [this] { readSlice(qint64(m_budgetMs) * 1000 * 1000); });
}

void SlicedLineRead::start(const QString &selection, const QVariantList &values, RowTaker takeRow)
{
    cancel();
    // The (site, ID) index gives a site's lines in ID order from any ID on, so each statement
    // costs the lines it reads.
    const QString id = SqlDialect::quoted(lineColumnName(LineColumn::Id));
    m_statement = selection +
                  QStringLiteral(" AND %1 > ? ORDER BY %1 LIMIT %2").arg(id).arg(m_statementLines);
    m_values = values;
    m_takeRow = std::move(takeRow);
    // Below every ID either store can hold: PostgreSQL's IDs are 32-bit, and the bound value
    // takes the column's type there.
    m_lastId = std::numeric_limits<qint32>::min();
    m_failed = false;
    m_running = true;
    readSlice(qint64(std::min(m_budgetMs, firstSliceMs)) * 1000 * 1000);
}

void SlicedLineRead::cancel()
{
    ++m_generation;
    m_nextSlice.stop();
    m_takeRow = nullptr;
    m_running = false;
}

bool SlicedLineRead::finish()
{
    m_nextSlice.stop();
    while (m_running)
        readSlice(std::numeric_limits<qint64>::max());
    return !m_failed;
}

void SlicedLineRead::fail(const QString &error)
{
    cancel();
    m_failed = true;
    emit failed(error);
}

void SlicedLineRead::readSlice(qint64 budgetNs)
{
    if (!m_running)
        return;
    QElapsedTimer clock;
    clock.start();
    bool handedOn = false;
    bool done = false;
    do {
        QSqlQuery rows(m_database.connection());
        rows.setForwardOnly(true);
        if (!run(rows, m_statement, m_values + QVariantList{m_lastId})) {
            fail(errorText(rows.lastError()));
            return;
        }
        int read = 0;
        while (rows.next()) {
            m_lastId = rows.value(0).toLongLong();
            m_takeRow(rows);
            ++read;
        }
        if (rows.lastError().isValid()) {
            fail(errorText(rows.lastError()));
            return;
        }
        handedOn = handedOn || read > 0;
        done = read < m_statementLines;
    } while (!done && clock.nsecsElapsed() < budgetNs);
    const quint64 generation = m_generation;
    if (done) {
        m_running = false;
        m_takeRow = nullptr;
    }
    if (handedOn)
        emit rowsRead();
    // A slot may have started another read or cancelled this one.
    if (!done && generation == m_generation)
        m_nextSlice.start();
}

} // namespace cxycg
