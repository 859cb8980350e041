#pragma once

#include <QDateTime>
#include <QString>

// The text forms of numbers, amounts and dates. Prices, quantities and amounts are stored and
// shown as texts, so every conversion between those texts and numbers or dates goes through here
// and nowhere else.
namespace cxycg {

// Folds full-width characters (digits, point, signs, letters, the ideographic space) to their
// half-width counterparts; every other character stays.
QString foldFullWidth(const QString &text);

// The leading decimal number of the text after full-width folding; 0 when there is none.
double numberFromText(const QString &text);

// "%.13g": at most 13 significant digits, no trailing zeros.
QString plainNumberText(double value);

// "%.6g" of a single-precision value.
QString singleNumberText(float value);

// Rounded half up to two decimals, always two digits after the point.
QString twoDecimalText(double value);

// The amount in Chinese capitals; empty for 10^15 fen or more, which the form cannot express.
QString chineseCapitalText(double value);

// "%d年%d月%d日", followed by the time of day when it is not midnight.
QString dateText(const QDateTime &value);

// The date and time a date text names, or emptyDate() when the text is not a valid date.
QDateTime dateFromText(const QString &text);

// 0100-01-01 00:00:00, the value of an empty or invalid date text.
QDateTime emptyDate();

} // namespace cxycg
