#pragma once

#include "exchange/history_import.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>

namespace cxycg {

// The rows of an import as a list shows them: the titles as the header, each row's cells, a
// site that is not registered highlighted, and a row the store refused highlighted with the
// reason as its tooltip. A hundred thousand rows stay one list of texts, not widgets.
class ImportRowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTitles(const QStringList &titles);
    const QStringList &titles() const { return m_titles; }

    void setRows(QList<ImportRow> rows);
    void appendRows(const QList<ImportRow> &rows);
    void clearRows();
    const QList<ImportRow> &rows() const { return m_rows; }

    // The site names to highlight.
    void setUnknownSites(const QSet<QString> &sites);
    const QSet<QString> &unknownSites() const { return m_unknownSites; }
    bool isUnknownSite(int row) const;

    // Keeps only the refused rows, each with its reason.
    void keepRefused(const QList<RefusedRow> &refused);
    QString refusal(int row) const { return m_refusals.value(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList m_titles;
    QList<ImportRow> m_rows;
    QSet<QString> m_unknownSites;
    QHash<int, QString> m_refusals;
};

} // namespace cxycg
