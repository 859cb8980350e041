#pragma once

#include <QDateTime>
#include <QString>
#include <array>

// The split rows a reduced quantity leaves behind. When a delivery arrives short, the manager
// lowers a line's quantity before approving it; the missing quantity is kept here as a split row
// and written back as a new pending line at the start of the next approval, so it is approved
// when the rest arrives. The store lives for the whole program run, not for one window.
namespace cxycg {

class Database;

// The upper-grid row whose quantity was lowered, as its cells stand after the change.
struct SplitSource {
    QString site;
    QString stockInDate; // as date text
    QString goodsName;
    QString specification;
    QString quantity; // the lowered quantity
    QString purchasePrice;
    QString salePrice;
    QString remark;
    QString deliveryNumber;
    QString unit;
};

// How much a quantity change leaves missing: the old quantity less the new, both read by the
// number-from-text rule (a text that is no number reads as 0). A change is a reduction, and
// records a split row, only when this exceeds reductionThreshold.
double missingQuantity(const QString &oldQuantity, const QString &newQuantity);
inline constexpr double reductionThreshold = 0.0000001;

class SplitStore {
public:
    static constexpr int rowCount = 600;
    static constexpr int cellCount = 13;
    using Row = std::array<QString, cellCount>;

    // The refusal shown when every row is taken.
    static QString fullMessage();

    // Records the missing quantity of the row as the next split row, with the amounts of the
    // missing quantity at the row's prices (empty where a price is empty), and marks a
    // re-insertion as due. False, with nothing changed, when every row is taken.
    bool record(const SplitSource &source, double missing);

    // Writes every recorded split row into the pending table as a new pending line, within the
    // caller's transaction; the change date is the day the approval window was opened. Nothing
    // happens unless a re-insertion is due. The store itself is left as it was, so a run that
    // rolls back keeps its split rows: call clear() once the transaction has committed. False
    // when the store failed; *error holds its words.
    bool insertPendingLines(Database &database, const QDateTime &changeDate, QString *error) const;

    // Empties every row after a committed re-insertion. The rows are free again, so recording
    // starts over at the first.
    void clear();

    const Row &row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    int usedRowCount() const { return m_usedRowCount; }
    // The reductions recorded since the last re-insertion.
    int splitCount() const { return m_splitCount; }
    bool isReinsertionDue() const { return m_reinsertionDue; }

private:
    std::array<Row, rowCount> m_rows;
    int m_usedRowCount = 0;
    int m_splitCount = 0;
    bool m_reinsertionDue = false;
};

} // namespace cxycg
