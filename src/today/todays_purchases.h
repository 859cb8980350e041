#pragma once

#include "data/purchase_line.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Today's purchases: the pending lines entered or corrected on one day, as a list the operator
// thins out before printing it. Reading the lines and keeping the list with its totals item are
// rules of their own, with no widget, so they are tested without a window. Nothing here writes
// to the store.
namespace cxycg {

class Database;

// The pending lines whose change date (the day the entry window was opened when the line was
// entered or last corrected) falls on the day, in table order. The day is the half-open range
// [day 00:00, next day 00:00), so a change date with a time of day still counts. False when the
// store failed (*error holds its words); *lines then holds the lines read before.
bool readDaysPendingLines(Database &database, const QDate &day, QList<PurchaseLine> *lines,
                          QString *error);

// "合计：" + the sum with two decimals + "元 【" + the sum in Chinese capitals + " 】".
QString daysTotalLabel(double sum);

// The list of the day's lines: one item a line, with a check box in the first column, then a
// totals item. The totals item is known by its role, never by its place, so the list can never
// take a line for it.
class DaysLinesModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        NumberColumn,
        ChangeDateColumn,
        SiteColumn,
        GoodsNameColumn,
        SpecificationColumn,
        UnitColumn,
        QuantityColumn,
        PurchasePriceColumn,
        PurchaseAmountColumn,
        RemarkColumn,
        DeliveryNumberColumn,
        ColumnCount
    };
    // True on every cell of the totals item.
    static constexpr int TotalsRole = Qt::UserRole + 1;

    explicit DaysLinesModel(QObject *parent = nullptr);

    // Lists the lines, numbered from 1, and, when there is one at least, a totals item with the
    // sum of their purchase amounts (a text that is no number counts 0); no line, no totals item
    // and an empty label.
    void fill(const QList<PurchaseLine> &lines);
    // Drops the ticked items from the list (the store keeps them), numbers the rest again and
    // adds them up in a new totals item, which stands there even when no item remains.
    void dropTicked();

    // The number of line items, the totals item not counted.
    int lineCount() const;
    bool isTotals(int row) const;
    QString text(int row, int column) const;
    // The sum the totals item shows, and the label's text ("" when there is no totals item).
    double total() const { return m_total; }
    QString totalLabel() const { return m_label; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void totalLabelChanged(const QString &label);

private:
    struct Item {
        QStringList texts;
        bool ticked = false;
        bool totals = false;
    };

    void addTotals(const QString &caption);

    QList<Item> m_items;
    double m_total = 0;
    QString m_label;
};

} // namespace cxycg
