#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// The values the approval rules bind, in the forms the store keeps: a Text column holds at most
// maximumTextLength characters and an empty text as NULL; a date is bound as its stored text.
namespace cxycg {

QVariant storedText(const QString &text);

// NULL for a value that holds no date.
QVariant storedDate(const QDateTime &value);

// The refusal for a text longer than a Text column holds, or an empty text when it fits; the
// store would keep the text whole, so the rules check before they write.
QString textLengthError(const QString &column, const QString &text);

} // namespace cxycg
