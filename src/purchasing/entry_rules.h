#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rules of the purchase entry that need no store: the live amounts, the delivery number as it
// is stored, the checks before a line is stored and the compression of the search grid.
namespace cxycg {

// An amount box follows its quantity and price boxes: empty while either box is exactly empty,
// otherwise their product as a two-decimal text (a text without a number counts as 0).
QString liveAmount(const QString &quantityText, const QString &priceText);

// Operators type the delivery number without its "CD": a number whose trimmed form does not
// already start with "CD" gets it in front; an empty box stays empty. The result is trimmed.
QString storedDeliveryNumber(const QString &typed);

// The quantity is refused when its text sorts before "0" byte by byte: empty, negative, or
// starting with a blank or a point. "0" and texts starting with a digit, a letter or a Chinese
// character pass.
bool quantityRefused(const QString &quantityText);

// The boxes the checks look at, as typed.
struct EntryBoxes {
    QString site;
    QString goodsName;
    QString unit;
    QString quantity;
    QString purchasePrice;
    QString salePrice;
};

// The first check a line fails, in the order the operator is told about them.
// OutOfRange: the quantity, a price or an amount is no number the ledger can keep (infinite,
// or too large to be kept to the cent).
enum class EntryProblem { None, NoSite, NoGoodsName, NoUnit, NoQuantity, OutOfRange };

EntryProblem checkEntry(const EntryBoxes &boxes);
// The balloon text of a problem; empty for None.
QString problemText(EntryProblem problem);

// "筛选压缩": which rows of the search grid stay, given each row's specification, the header's
// first. A row goes when its specification occurs anywhere in the joined specifications of the
// rows kept before it (the header's "商品规格" included), so "10" after "100" goes while "100"
// after "10" stays, and an empty specification always goes. Answers the kept rows' indexes.
QList<int> rowsKeptByCompression(const QStringList &specifications);

} // namespace cxycg
