#include "purchasing/entry_rules.h"

#include "data/text_forms.h"

#include <QSet>

namespace cxycg {

QString liveAmount(const QString &quantityText, const QString &priceText)
{
    if (quantityText.isEmpty() || priceText.isEmpty())
        return QString();
    return twoDecimalText(numberFromText(quantityText) * numberFromText(priceText));
}

QString storedDeliveryNumber(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("CD")))
        return trimmed;
    return (QStringLiteral("CD") + typed).trimmed();
}

bool quantityRefused(const QString &quantityText)
{
    // Byte order of the UTF-8 form: every non-ASCII character sorts after the digits, as it did
    // in the code page the rule was made for.
    return quantityText.toUtf8() < QByteArrayLiteral("0");
}

EntryProblem checkEntry(const EntryBoxes &boxes)
{
    if (boxes.site.trimmed().isEmpty())
        return EntryProblem::NoSite;
    if (boxes.goodsName.trimmed().isEmpty())
        return EntryProblem::NoGoodsName;
    if (boxes.unit.trimmed().isEmpty())
        return EntryProblem::NoUnit;
    if (quantityRefused(boxes.quantity))
        return EntryProblem::NoQuantity;
    if (!isRecordableProduct(boxes.quantity, boxes.purchasePrice) ||
        !isRecordableProduct(boxes.quantity, boxes.salePrice))
        return EntryProblem::OutOfRange;
    return EntryProblem::None;
}

QString problemText(EntryProblem problem)
{
    switch (problem) {
    case EntryProblem::None:
        break;
    case EntryProblem::NoSite:
        return QStringLiteral("请选择仓库名称！");
    case EntryProblem::NoGoodsName:
        return QStringLiteral("请输入产品名称！");
    case EntryProblem::NoUnit:
        return QStringLiteral("请输入产品单位！");
    case EntryProblem::NoQuantity:
        return QStringLiteral("请输入产品数量！");
    case EntryProblem::OutOfRange:
        return QStringLiteral("数量、单价或金额太大，超出可记录的范围！");
    }
    return QString();
}

QList<int> rowsKeptByCompression(const QStringList &specifications)
{
    QString seen;
    QList<int> kept;
    // A 规格 text met before goes without a look at the joined text: it was kept, so it
    // occurs there, or it went because it occurred there already, and the text only grows. Tens
    // of thousands of rows bring a few hundred distinct 规格 texts, and only those are
    // looked for.
    QSet<QString> met;
    for (int row = 0; row < specifications.size(); ++row) {
        const QString &specification = specifications.at(row);
        if (met.contains(specification))
            continue;
        met.insert(specification);
        if (seen.contains(specification))
            continue;
        seen += specification + QStringLiteral("\r\n");
        kept << row;
    }
    return kept;
}

} // namespace cxycg
