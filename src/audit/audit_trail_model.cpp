/*
 * Gives a table view the filtered audit trail a page at a time, with every read done on the
 * background worker. query resets the list and starts two reads on separate BackgroundRead
 * objects: the first page through m_pageRead and the row count through m_countRead. appendPage
 * adds each page that arrives to the end of m_records, and fetchMore asks for the page after the
 * last record held. m_reachedEnd stops further fetches once a page comes back short or a page read
 * fails, and m_queried keeps fetchMore idle until the first query.
 */
#include "audit/audit_trail_model.h"

#include "data/background_read.h"

namespace cxycg {

AuditTrailModel::AuditTrailModel(BackgroundReads &reads, QObject *parent)
    : QAbstractTableModel(parent), m_pageRead(new BackgroundRead(reads, this)),
      m_countRead(new BackgroundRead(reads, this))
{}

void AuditTrailModel::query(const AuditFilter &filter)
{
    // Views drop their rows inside the reset bracket, so no view reads m_records while it changes.
    beginResetModel();
    m_filter = filter;
    m_records.clear();
    m_queried = true;
    // Cleared so that canFetchMore can allow later pages. The first page read starting just below
    // keeps canFetchMore false until that page arrives.
    m_reachedEnd = false;
    endResetModel();
    // The first page before the count: the worker takes the reads in turn, and the rows are
    // what the person waits for.
    readPage(std::nullopt);
    m_countRead->start<qint64>(
        [filter](Database &database, qint64 *count, QString *error) {
            return countAuditRecords(database, filter, count, error);
        },
        [this](const qint64 &count) { emit counted(count); },
        [this](const QString &error) { emit readFailed(error); });
}

void AuditTrailModel::readPage(const std::optional<AuditRecord> &lastShown)
{
    const AuditFilter filter = m_filter;
    m_pageRead->start<QList<AuditRecord>>(
        [filter, lastShown](Database &database, QList<AuditRecord> *page, QString *error) {
            return readAuditPage(database, filter, lastShown ? &*lastShown : nullptr, auditPageSize,
                                 page, error);
        },
        [this](const QList<AuditRecord> &page) { appendPage(page); },
        [this](const QString &error) {
            // Not asked again by every scroll to the end: the next query tries afresh.
            m_reachedEnd = true;
            emit readFailed(error);
        });
}

void AuditTrailModel::appendPage(const QList<AuditRecord> &page)
{
    // A page shorter than auditPageSize ends the list. A full page leaves the end open, so when
    // the rows end exactly on a page boundary, one more read returns an empty page and ends the
    // list there.
    if (page.size() < auditPageSize)
        m_reachedEnd = true;
    if (page.isEmpty())
        return;
    const int first = int(m_records.size());
    // Rows go in after those already held: with 100 held and 50 arriving, rows 100 to 149.
    beginInsertRows({}, first, first + int(page.size()) - 1);
    m_records.append(page);
    endInsertRows();
}

int AuditTrailModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table, so any valid parent has no rows.
    return parent.isValid() ? 0 : int(m_records.size());
}

int AuditTrailModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : auditShownColumnCount;
}

QVariant AuditTrailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const auto column = AuditShownColumn(index.column());
    const AuditRecord &shown = m_records.at(index.row());
    if (role == Qt::DisplayRole) {
        const QString text = auditStoredText(shown, column);
        // The Changes column shows the stored changes run through auditChangesText, while every
        // other column shows its stored text as it is.
        return column == AuditShownColumn::Changes ? auditChangesText(text) : text;
    }
    // The changes whole, a field a line, where the cell cuts them short.
    if (role == Qt::ToolTipRole && column == AuditShownColumn::Changes)
        return auditChangesText(shown.changes, QStringLiteral("\n"));
    if (role == Qt::TextAlignmentRole && column == AuditShownColumn::Count)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant AuditTrailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= auditShownColumnCount)
        return {};
    return auditColumnCaption(AuditShownColumn(section));
}

bool AuditTrailModel::canFetchMore(const QModelIndex &parent) const
{
    // The isRunning check lets only one page read run at a time. Without it, fast scrolling could
    // ask for the same next page twice.
    return !parent.isValid() && m_queried && !m_reachedEnd && !m_pageRead->isRunning();
}

void AuditTrailModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // The next page is keyed by the last record held. An empty list asks for the first page.
    readPage(m_records.isEmpty() ? std::nullopt : std::optional(m_records.constLast()));
}

} // namespace cxycg
