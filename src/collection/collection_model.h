#pragma once

#include "collection/collection_batches.h"

#include <QAbstractTableModel>
#include <QDate>

namespace cxycg {

struct GridPrintout;

// The rows of the payment collection overview: one a batch, with its row number, texts, colours
// and the "选择" tick. Removing ticked rows takes them from the view only and numbers the rest
// from 1 again.
class CollectionModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        Number,
        Site,
        IssueDate,
        PaymentDate,
        PaymentRemark,
        Sales,
        Purchases,
        Consumables,
        ConsumablesMark,
        FixedAssets,
        FixedAssetsMark,
        Choice,
        Remaining,
        ColumnCount
    };

    explicit CollectionModel(QObject *parent = nullptr);

    // The batches as computed today: fully paid ones come ticked.
    void setBatches(const QList<CollectionBatch> &batches, const QDate &today);
    const CollectionBatch &batch(int row) const { return m_rows.at(row).batch; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString text(int row, int column) const;
    bool isTicked(int row) const { return m_rows.at(row).ticked; }
    // Removes the ticked rows; answers how many.
    int removeTicked();

    // The sum of a money column over all rows; the sales of one site's rows.
    double columnSum(int column) const;
    double siteSales(const QString &site) const;

    static QString caption(int column);
    static int screenWidth(int column);

    // The rows for a printout, without the "选择" column.
    GridPrintout printout(const QString &title) const;

private:
    struct Row {
        CollectionBatch batch;
        QString remaining;
        bool ticked = false;
    };
    QList<Row> m_rows;
};

} // namespace cxycg
