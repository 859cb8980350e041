#include "approval/line_value_lists.h"

#include "approval/approval_queries.h"

#include <QSqlQuery>

namespace cxycg {

LineValueLists::LineValueLists(Database &database, QObject *parent)
    : QObject(parent), m_read(database)
{
    connect(&m_read, &SlicedLineRead::rowsRead, this, [this] {
        const QList<QStringList> found = std::exchange(m_found, QList<QStringList>(m_found.size()));
        emit valuesFound(found);
    });
    connect(&m_read, &SlicedLineRead::failed, this, &LineValueLists::failed);
}

void LineValueLists::start(LedgerTable table, const QString &site, const QList<LineColumn> &columns)
{
    m_read.cancel();
    m_filters = QList<DistinctFilter>(columns.size());
    m_found = QList<QStringList>(columns.size());
    m_read.start(lineValuesSelection(table, columns), {site}, [this](const QSqlQuery &row) {
        for (qsizetype i = 0; i < m_filters.size(); ++i) {
            const QString passed = m_filters[i].pass(row.value(int(i) + 1).toString());
            if (!passed.isEmpty())
                m_found[i] << passed;
        }
    });
}

} // namespace cxycg
