#pragma once

#include "audit/audit_query.h"

#include <QAbstractTableModel>
#include <QList>
#include <optional>

namespace cxycg {

class BackgroundRead;
class BackgroundReads;

// The trail of changes as a list, newest first, however many rows it holds: a query reads its
// first page on the background worker, and each time the view scrolls to the end the next page
// is read there too, so the window never waits on the store. How many rows meet the query is
// read beside the pages and told when it comes; a new query drops whatever the last one still
// had on its way, pages and count alike.
class AuditTrailModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit AuditTrailModel(BackgroundReads &reads, QObject *parent = nullptr);

    // Empties the list and starts reading the rows meeting the filter.
    void query(const AuditFilter &filter);

    const AuditRecord &record(int row) const { return m_records.at(row); }
    bool reachedEnd() const { return m_reachedEnd; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // How many rows meet the query, once counted.
    void counted(qint64 count);
    void readFailed(const QString &error);

private:
    // The page after the last row shown, or the first.
    void readPage(const std::optional<AuditRecord> &lastShown);
    void appendPage(const QList<AuditRecord> &page);

    AuditFilter m_filter;
    QList<AuditRecord> m_records;
    bool m_queried = false;
    bool m_reachedEnd = true;
    BackgroundRead *m_pageRead;
    BackgroundRead *m_countRead;
};

} // namespace cxycg
