#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The payment collection overview: for every registered site and every payment-out batch of its
// approved lines (the lines that share one 出款编号), what was sold and bought, how much of it
// was consumables and fixed assets, whether each class has been paid for, and the days left to
// the agreed payment date. No widgets; the window shows what these answer.
namespace cxycg {

class Database;

struct CollectionBatch {
    QString site;
    QString paymentRemark; // 出款编号
    qint64 firstLineId = 0;
    // The batch's first line's dates; invalid when the line has none.
    QDateTime issueDate;
    QDateTime paymentDate;
    double sales = 0;       // S
    double purchases = 0;   // P
    double consumables = 0; // C
    double fixedAssets = 0; // F
    bool consumablesPaid = false;
    bool fixedAssetsPaid = false;

    bool fullyPaid() const { return consumablesPaid && fixedAssetsPaid; }
};

// Every batch in one aggregate query: the sites in the order they were registered (a site with
// an empty name is passed over), each site's batches in the order of their first line. Lines with
// an empty 出款编号 belong to no batch; a site with no such lines gives no batch. A class counts
// as paid when its sum is 0 or every line of it is "已收款": a batch paid in part is not paid.
// False when the store failed; *error holds its words.
bool readCollectionBatches(Database &database, QList<CollectionBatch> *batches, QString *error);

// "√" for paid, "X" for not.
QString paidMark(bool paid);

// The date text of a batch date; empty for a missing date (none stored, or the empty date).
QString batchDateText(const QDateTime &date);

// Days from today to the payment date, negative when it is past; none without a payment date.
std::optional<qint64> daysRemaining(const QDateTime &paymentDate, const QDate &today);

// What the "剩余天数" column shows: "款已回" for a batch paid in full, else the days followed
// by " 天", or nothing when the batch has no payment date.
QString remainingText(const CollectionBatch &batch, const QDate &today);
inline const QString &paidBackText()
{
    static const QString text = QStringLiteral("款已回");
    return text;
}

// The printout's title: the 送货单位 of the print header row named headerName followed by
// "（回款明细）", or empty when there is no such row. False when the store failed.
bool collectionPrintTitle(Database &database, const QString &headerName, QString *title,
                          QString *error);

} // namespace cxycg
