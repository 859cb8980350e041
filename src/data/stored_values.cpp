/*
 * Builds the bound forms of texts and dates, and the refusal for an over-long text.
 */
#include "data/stored_values.h"

#include "data/schema.h"
#include "data/sql_dialect.h"

namespace cxycg {

QVariant storedText(const QString &text)
{
    return text.isEmpty() ? QVariant(QString()) : QVariant(text);
}

QVariant storedDate(const QDateTime &value)
{
    return value.isValid() ? QVariant(storedDateText(value)) : QVariant(QString());
}

QString textLengthError(const QString &column, const QString &text)
{
    // size() counts UTF-16 units, so a character outside the BMP counts as two.
    if (text.size() <= maximumTextLength)
        return {};
    return QStringLiteral("字段“%1”的文本有 %2 个字符，超过了 %3 个字符的上限")
        .arg(column)
        .arg(text.size())
        .arg(maximumTextLength);
}

} // namespace cxycg
