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

// The leading decimal number of the text after full-width folding; 0 when there is none, and 0
// for a number past the range of a double ("1e400"), which no sum may take in as infinity.
double numberFromText(const QString &text);

// "%.13g": at most 13 significant digits, no trailing zeros.
QString plainNumberText(double value);

// "%.6g" of a single-precision value.
QString singleNumberText(float value);

// Rounded half up to two decimals, always two digits after the point.
QString twoDecimalText(double value);

// Amounts are kept to the cent as two-decimal texts; from this magnitude on, a double no longer
// holds every cent, and infinity or "not a number" has no text the ledger could read back.
constexpr double largestRecordableNumber = 1e13;

// Whether the value is finite and below largestRecordableNumber in magnitude.
bool isRecordableNumber(double value);

// Whether the number text reads as a recordable number and is not the text of infinity or of
// "not a number" (which would read back as 0). An empty text is recordable.
bool isRecordableNumberText(const QString &text);

// Why a money amount typed into an entry box cannot be stored, or an empty text when it can.
// Accepted is a text that is a number as a whole (blanks around it, full-width characters, a
// sign, a point and an exponent allowed: "1e3" is 1000) and recordable; an empty text is left
// to the caller, which knows whether the amount may be missing.
QString amountEntryRefusal(const QString &typed);

// Whether the quantity and the price texts and the amount they make are recordable.
bool isRecordableProduct(const QString &quantity, const QString &price);

// The amount in Chinese capitals; empty for 10^15 fen or more, which the form cannot express.
QString chineseCapitalText(double value);

// "%d年%d月%d日", followed by the time of day when it is not midnight.
QString dateText(const QDateTime &value);

// The date and time a date text names, or emptyDate() when the text is not a valid date.
QDateTime dateFromText(const QString &text);

// 0100-01-01 00:00:00, the value of an empty or invalid date text.
QDateTime emptyDate();

} // namespace cxycg
