/*
 * Data-driven Qt tests that pin the text forms the ledger reads and writes: full-width folding,
 * reading a leading number, plain, single-precision, two-decimal and Chinese capital amount texts,
 * the date text and its parser, the check on a quantity and price, the refusal message for typed
 * amounts, and the settling of the local time zone. Most slots come in pairs: the _data slot
 * declares columns and adds named rows, and the test slot fetches one row and compares the
 * library's result with the expected value. Refused or missing dates are expected to come back as
 * theEmptyDate(). Two tests change process state (the numeric C locale, TZ) and put it back with
 * scope guards, so later tests run under the original settings.
 */
#include "data/local_time_zone.h"
#include "data/text_forms.h"
#include "number_from_text_cases.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>
#include <clocale>
#include <ctime>
#include <limits>
#include <string>

using namespace cxycg;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a QDateTime in the process's local zone; hour, minute and second default to 0, so
// localTime(2024, 5, 6) is midnight, the time that dateText writes as a bare date.
QDateTime localTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

// Written out here rather than taken from emptyDate(), so the tests also pin its value.
QDateTime theEmptyDate()
{
    // Year 100 is inside QDate's range, so this is a valid date; the writesDate rows show that an
    // invalid QDateTime() is written as the same text.
    return localTime(100, 1, 1);
}

// Used both as a value whose plain text is "inf" and as one the capital form must refuse with an
// empty string.
constexpr double infinity = std::numeric_limits<double>::infinity();

// A text quoted as a row name, its control characters escaped so that the log stays readable.
QByteArray quotedRowName(const char *text)
{
    // Quoting makes leading and trailing blanks in a case's text visible in the row name; for
    // example the text 1, tab, 2 is named "1\t2" with its quotes.
    QByteArray name = '"' + QByteArray(text) + '"';
    return name.replace('\t', "\\t").replace('\r', "\\r").replace('\n', "\\n");
}

} // namespace

// QTest runs each private slot in declaration order, and runs a slot that has a matching _data
// slot once per row that slot adds.
class TextFormsTest : public QObject {
    Q_OBJECT

private slots:
    void foldsFullWidth_data();
    void foldsFullWidth();
    void readsLeadingNumber_data();
    void readsLeadingNumber();
    void ignoresTheProcessLocale();
    void writesPlainNumber_data();
    void writesPlainNumber();
    void writesSingleNumber_data();
    void writesSingleNumber();
    void writesTwoDecimals_data();
    void writesTwoDecimals();
    void writesChineseCapitals_data();
    void writesChineseCapitals();
    void writesDate_data();
    void writesDate();
    void readsDate_data();
    void readsDate();
    void refusesLocalTimeSkippedByClockChange();
    void readsBackItsOwnDateText_data();
    void readsBackItsOwnDateText();
    void tellsRecordableNumbers_data();
    void tellsRecordableNumbers();
    void refusesAmountEntries_data();
    void refusesAmountEntries();
    void localTimeZoneIsReadOnce();
};

void TextFormsTest::foldsFullWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // A null string folds to a null string, so the comparison needs no special case for empty
    // input.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("digits, letters, point") << u"ＡＢｚ１２．５"_s << u"ABz12.5"_s;
    // The full-width block runs from U+FF01 to U+FF5E and maps one-to-one onto ASCII 0x21 to 0x7E;
    // these rows pin both ends.
    QTest::newRow("ends of the range") << u"！～"_s << u"!~"_s;
    // The ideographic space U+3000 lies outside that block, so it is folded as a case of its own.
    QTest::newRow("ideographic space") << u"１　２"_s << u"1 2"_s;
    // The full-width yen sign and U+FF5F sit just past the block and stay unchanged, as do CJK
    // text and ASCII.
    QTest::newRow("other characters stay") << u"１２元￥｟ a"_s << u"12元￥｟ a"_s;
}

void TextFormsTest::foldsFullWidth()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(foldFullWidth(text), expected);
}

void TextFormsTest::readsLeadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // Rows come from the shared table in number_from_text_cases.h; its texts are UTF-8 byte
    // strings, so they are decoded here and also used, quoted, as row names.
    for (const auto &testCase : testing::numberFromTextCases)
        QTest::newRow(quotedRowName(testCase.text).constData())
            << QString::fromUtf8(testCase.text) << testCase.expected;
}

void TextFormsTest::readsLeadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(numberFromText(text), expected);
}

// Qt sets the C library's locale from the environment; under a locale with a decimal comma the
// texts of the ledger must still read and write with a point.
void TextFormsTest::ignoresTheProcessLocale()
{
    // The name is copied into a std::string because the pointer setlocale returns can be
    // overwritten by the next setlocale call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The guard also runs when QSKIP or a failing QCOMPARE returns early, so the locale is put
    // back on every path.
    const auto restore = qScopeGuard([&] { std::setlocale(LC_NUMERIC, previous.c_str()); });
    // setlocale returns null when a locale is not installed; either German or French is enough, as
    // both use a decimal comma.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        QSKIP("no locale with a decimal comma is installed");

    QCOMPARE(numberFromText(u"12.5"_s), 12.5);
    // Under the comma locale the comma still ends the number, so only the leading "12" is read and
    // the result is 12.0, not 12.5.
    QCOMPARE(numberFromText(u"12,5"_s), 12.0);
    QCOMPARE(plainNumberText(1234.5), u"1234.5"_s);
    QCOMPARE(singleNumberText(0.25f), u"0.25"_s);
    QCOMPARE(twoDecimalText(7.5), u"7.50"_s);
}

void TextFormsTest::writesPlainNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("decimal") << 1234.5 << u"1234.5"_s;
    QTest::newRow("whole number") << 100.0 << u"100"_s;
    // 0.1 + 0.2 is stored as 0.30000000000000004; at 13 significant digits it becomes
    // 0.3000000000000, and the trailing zeros are dropped to give "0.3".
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << u"0.3"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    // Negative zero is written without a sign.
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    QTest::newRow("negative") << -2.5 << u"-2.5"_s;
    QTest::newRow("13 significant digits") << 2.0 / 3 << u"0.6666666666667"_s;
    // With 13 integer digits every significant digit is used before the point, so the .4 is
    // dropped.
    QTest::newRow("13 integer digits") << 1234567890123.4 << u"1234567890123"_s;
    // 50120.658203125 is exact in binary; at 13 significant digits it is a tie after ...312, and
    // the tie goes to the even digit 2.
    QTest::newRow("exact tie rounds to even like printf") << 50120.658203125 << u"50120.65820312"_s;
    // Fourteen integer digits no longer fit in 13 significant digits, so the text switches to
    // exponent form.
    QTest::newRow("large") << 12345678901234.0 << u"1.234567890123e+13"_s;
    QTest::newRow("small") << 0.0001 << u"0.0001"_s;
    // As in printf's %g, an exponent below -4 switches to exponent form with at least two exponent
    // digits.
    QTest::newRow("very small") << 0.00001 << u"1e-05"_s;
    QTest::newRow("infinity") << infinity << u"inf"_s;
}

void TextFormsTest::writesPlainNumber()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(plainNumberText(value), expected);
}

void TextFormsTest::writesSingleNumber_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("expected");

    // 1.1f is stored as about 1.10000002; six significant digits hide the error.
    QTest::newRow("not exact in binary") << 1.1f << u"1.1"_s;
    QTest::newRow("whole number") << 100.0f << u"100"_s;
    QTest::newRow("six significant digits") << 3.14159265f << u"3.14159"_s;
    QTest::newRow("six integer digits") << 123456.0f << u"123456"_s;
    // Seven integer digits exceed six significant digits: 1234567 rounds to 1.23457 and is written
    // with e+06.
    QTest::newRow("seven integer digits") << 1234567.0f << u"1.23457e+06"_s;
    QTest::newRow("negative") << -0.5f << u"-0.5"_s;
}

void TextFormsTest::writesSingleNumber()
{
    QFETCH(float, value);
    QFETCH(QString, expected);
    QCOMPARE(singleNumberText(value), expected);
}

void TextFormsTest::writesTwoDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one decimal") << 1234.5 << u"1234.50"_s;
    QTest::newRow("zero") << 0.0 << u"0.00"_s;
    QTest::newRow("whole number") << 100.0 << u"100.00"_s;
    // 0.125 is exact in binary and sits on the half; it rounds up to 0.13, not to the even 0.12.
    QTest::newRow("half up") << 0.125 << u"0.13"_s;
    // 2.675 is stored slightly below 2.675, yet it is written 2.68, so rounding follows the
    // decimal text of the value, not its stored binary digits.
    QTest::newRow("stored below the half") << 2.675 << u"2.68"_s;
    QTest::newRow("stored below the half, larger") << 1.005 << u"1.01"_s;
    QTest::newRow("exact half too large for the 1e-12") << 1000.125 << u"1000.13"_s;
    QTest::newRow("half a cent") << 0.005 << u"0.01"_s;
    QTest::newRow("below half a cent") << 0.004 << u"0.00"_s;
    QTest::newRow("7.5") << 7.5 << u"7.50"_s;
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << u"0.30"_s;
    QTest::newRow("negative") << -1.5 << u"-1.50"_s;
    QTest::newRow("negative rounds its magnitude") << -2.675 << u"-2.68"_s;
    // Once rounded to zero a negative value is written without a minus sign.
    QTest::newRow("negative rounding to zero") << -0.004 << u"0.00"_s;
    // A value with 13 significant digits keeps both of its decimals.
    QTest::newRow("thirteen digits") << 98765432109.87 << u"98765432109.87"_s;
}

void TextFormsTest::writesTwoDecimals()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(twoDecimalText(value), expected);
}

void TextFormsTest::writesChineseCapitals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // 整 closes the text when the last place written is 角 or 元; a text ending in 分 has none, as the
    // 1.05 row shows.
    QTest::newRow("1234.5") << 1234.5 << u"壹仟贰佰叁拾肆元伍角整"_s;
    QTest::newRow("1.5") << 1.5 << u"壹元伍角整"_s;
    QTest::newRow("negative") << -3.0 << u"负叁元整"_s;
    QTest::newRow("negative fen") << -0.05 << u"负伍分"_s;

    // Zeros: one 零 per inner run, written after 元 when the run reaches past the yuan.
    QTest::newRow("100") << 100.0 << u"壹佰元整"_s;
    // The zero in the tens place gives a single 零 between 佰 and 壹.
    QTest::newRow("101") << 101.0 << u"壹佰零壹元整"_s;
    // The zero hundreds give 零 before 壹拾; the zero in the units place at the end gives nothing.
    QTest::newRow("1010") << 1010.0 << u"壹仟零壹拾元整"_s;
    // The zero run starts in the units and reaches past the yuan into 角, so its 零 is written after
    // 元.
    QTest::newRow("10.5") << 10.5 << u"壹拾元零伍角整"_s;
    QTest::newRow("100.1") << 100.1 << u"壹佰元零壹角整"_s;
    QTest::newRow("1.05") << 1.05 << u"壹元零伍分"_s;
    // Zeros from the thousands down to 角 form one run and give one 零, placed after 元.
    QTest::newRow("10000.01") << 10000.01 << u"壹万元零壹分"_s;

    // Below one yuan: no 元.
    QTest::newRow("0.5") << 0.5 << u"伍角整"_s;
    QTest::newRow("0.1") << 0.1 << u"壹角整"_s;
    QTest::newRow("0.05") << 0.05 << u"伍分"_s;
    QTest::newRow("0.01") << 0.01 << u"壹分"_s;
    QTest::newRow("zero") << 0.0 << u"零"_s;
    // 0.004 rounds to 0 fen and is written as 零 alone, with no 元 or 整; the negative case below
    // drops 负 as well.
    QTest::newRow("rounds to zero") << 0.004 << u"零"_s;
    QTest::newRow("negative rounding to zero") << -0.004 << u"零"_s;
    // 2.675 becomes 268 fen, matching the half-up rounding of the two-decimal text.
    QTest::newRow("rounds half up") << 2.675 << u"贰元陆角捌分"_s;

    // 万 and 亿 name their groups even when their own place is zero.
    QTest::newRow("10000") << 10000.0 << u"壹万元整"_s;
    QTest::newRow("10010") << 10010.0 << u"壹万零壹拾元整"_s;
    QTest::newRow("100001") << 100001.0 << u"壹拾万零壹元整"_s;
    QTest::newRow("110000") << 110000.0 << u"壹拾壹万元整"_s;
    QTest::newRow("1000000") << 1000000.0 << u"壹佰万元整"_s;
    // 1020 in the 万 group: one 零 between 壹仟 and 贰拾, and 万 still closes the group.
    QTest::newRow("10200000") << 10200000.0 << u"壹仟零贰拾万元整"_s;
    QTest::newRow("100000000") << 100000000.0 << u"壹亿元整"_s;
    QTest::newRow("100000000.5") << 100000000.5 << u"壹亿元零伍角整"_s;
    QTest::newRow("100000010") << 100000010.0 << u"壹亿零壹拾元整"_s;
    // The empty thousands of the 万 group give one 零 after 亿, then 壹万.
    QTest::newRow("100010000") << 100010000.0 << u"壹亿零壹万元整"_s;
    QTest::newRow("20000000000") << 20000000000.0 << u"贰佰亿元整"_s;
    // 10^12 yuan is written as 壹万亿: places above 亿 are counted again with 万.
    QTest::newRow("1000000000000") << 1000000000000.0 << u"壹万亿元整"_s;
    QTest::newRow("1000100000000") << 1000100000000.0 << u"壹万零壹亿元整"_s;
    QTest::newRow("1234567890123.45")
        << 1234567890123.45 << u"壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元肆角伍分"_s;

    // The form ends below 10^15 fen.
    QTest::newRow("highest amount")
        << 9999999999999.99 << u"玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"_s;
    // 10^13 yuan is 10^15 fen, the first amount past the form, so an empty string is expected, as
    // for the rows below.
    QTest::newRow("10^15 fen") << 10000000000000.0 << QString();
    QTest::newRow("12345678901234.56") << 12345678901234.56 << QString();
    QTest::newRow("negative beyond the range") << -10000000000000.0 << QString();
    QTest::newRow("infinity") << infinity << QString();
}

void TextFormsTest::writesChineseCapitals()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(chineseCapitalText(value), expected);
}

void TextFormsTest::writesDate_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");

    // Time fields that are zero at the end are dropped, so midnight is written as the date alone.
    QTest::newRow("midnight") << localTime(2024, 5, 6) << u"2024年5月6日"_s;
    QTest::newRow("whole hour") << localTime(2024, 5, 6, 14) << u"2024年5月6日14时"_s;
    QTest::newRow("minutes") << localTime(2024, 5, 6, 14, 5) << u"2024年5月6日14时5分"_s;
    QTest::newRow("seconds") << localTime(2024, 5, 6, 14, 5, 9) << u"2024年5月6日14时5分9秒"_s;
    // A zero minute is still written when a second follows it, so the text can be read back
    // unambiguously.
    QTest::newRow("seconds, no minutes")
        << localTime(2024, 5, 6, 14, 0, 9) << u"2024年5月6日14时0分9秒"_s;
    QTest::newRow("past midnight") << localTime(2024, 12, 31, 0, 5) << u"2024年12月31日0时5分"_s;
    // Half a second past midnight is still written as the bare date: milliseconds are not part of
    // the text.
    QTest::newRow("milliseconds ignored")
        << localTime(2024, 5, 6).addMSecs(500) << u"2024年5月6日"_s;
    QTest::newRow("empty date") << theEmptyDate() << u"100年1月1日"_s;
    // An invalid QDateTime is written as the empty date's text.
    QTest::newRow("no date") << QDateTime() << u"100年1月1日"_s;
    QTest::newRow("UTC value in local time")
        << QDateTime(QDate(2024, 5, 5), QTime(16, 0), Qt::UTC) << u"2024年5月6日"_s;
}

void TextFormsTest::writesDate()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(dateText(value), expected);
}

void TextFormsTest::readsDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    QTest::newRow("system's form") << u"2024年5月6日"_s << localTime(2024, 5, 6);
    // Dashes, slashes, colons and points all separate the date fields, and the closing 日, 时 and 秒
    // marks may be left off.
    QTest::newRow("dashes") << u"2024-5-6"_s << localTime(2024, 5, 6);
    QTest::newRow("slashes, leading zeros") << u"2024/05/06"_s << localTime(2024, 5, 6);
    QTest::newRow("colons") << u"2024:5:6"_s << localTime(2024, 5, 6);
    QTest::newRow("day without 日") << u"2024年5月6"_s << localTime(2024, 5, 6);
    // A blank after the date is accepted, but a leading blank is refused, as the row below shows.
    QTest::newRow("ends after the blank") << u"2024-5-6 "_s << localTime(2024, 5, 6);
    QTest::newRow("hour") << u"2024年5月6日14时"_s << localTime(2024, 5, 6, 14);
    QTest::newRow("hour without 时") << u"2024年5月6日14"_s << localTime(2024, 5, 6, 14);
    QTest::newRow("minutes") << u"2024年5月6日14时5分"_s << localTime(2024, 5, 6, 14, 5);
    QTest::newRow("seconds") << u"2024年5月6日14时5分9秒"_s << localTime(2024, 5, 6, 14, 5, 9);
    QTest::newRow("seconds without 秒")
        << u"2024年5月6日14时5分9"_s << localTime(2024, 5, 6, 14, 5, 9);
    QTest::newRow("points and a clock time")
        << u"2024.5.6 14:30"_s << localTime(2024, 5, 6, 14, 30);
    QTest::newRow("clock time with seconds")
        << u"2024-05-06 14:30:15"_s << localTime(2024, 5, 6, 14, 30, 15);
    // The text is full-width folded before it is read, so full-width digits, signs and the
    // ideographic space read like ASCII.
    QTest::newRow("full width") << u"２０２４－５－６　１４：３０"_s
                                << localTime(2024, 5, 6, 14, 30);
    QTest::newRow("leap day") << u"2024年2月29日"_s << localTime(2024, 2, 29);
    QTest::newRow("last second of a day")
        << u"2024-12-31 23:59:59"_s << localTime(2024, 12, 31, 23, 59, 59);

    // Every row from here on expects the empty date: empty text, out-of-range fields, dates
    // missing a field, and extra or misplaced text.
    QTest::newRow("empty") << QString() << theEmptyDate();
    QTest::newRow("month 13") << u"2024年13月1日"_s << theEmptyDate();
    QTest::newRow("month 0") << u"2024年0月1日"_s << theEmptyDate();
    QTest::newRow("day 32") << u"2024年1月32日"_s << theEmptyDate();
    QTest::newRow("2月30日") << u"2024年2月30日"_s << theEmptyDate();
    QTest::newRow("no leap day") << u"2023年2月29日"_s << theEmptyDate();
    QTest::newRow("year 0") << u"0年1月1日"_s << theEmptyDate();
    QTest::newRow("hour 24") << u"2024年5月6日24时"_s << theEmptyDate();
    QTest::newRow("minute 60") << u"2024年5月6日14时60分"_s << theEmptyDate();
    QTest::newRow("second 60") << u"2024年5月6日14时5分60秒"_s << theEmptyDate();
    QTest::newRow("year alone") << u"2024"_s << theEmptyDate();
    QTest::newRow("no day") << u"2024年5月"_s << theEmptyDate();
    // A month takes at most two digits, so "05" is read but "005" is refused.
    QTest::newRow("three-digit month") << u"2024-005-06"_s << theEmptyDate();
    QTest::newRow("leading blank") << u" 2024-5-6"_s << theEmptyDate();
    QTest::newRow("text after the day") << u"2024年5月6日x"_s << theEmptyDate();
    QTest::newRow("text after the seconds") << u"2024年5月6日14时5分9秒x"_s << theEmptyDate();
    // Only one separator is allowed between the day and the hour.
    QTest::newRow("two separators") << u"2024年5月6日 14时"_s << theEmptyDate();
    QTest::newRow("wrong mark") << u"2024年5月6号"_s << theEmptyDate();
    QTest::newRow("hour ends in a point") << u"2024-5-6 14.30"_s << theEmptyDate();
    QTest::newRow("blank after the month") << u"2024-5 6"_s << theEmptyDate();
}

void TextFormsTest::readsDate()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(dateFromText(text), expected);
}

// Clocks in China went from 2:00 to 3:00 on 4 May 1986, so 2:30 that day never happened.
void TextFormsTest::refusesLocalTimeSkippedByClockChange()
{
    // The zone id is compared rather than its offset, because only that zone's history has this
    // gap.
    if (QTimeZone::systemTimeZoneId() != "Asia/Shanghai")
        QSKIP("needs the local time zone Asia/Shanghai");
    // 2:30 falls inside the gap and is refused, while 3:30 the same day reads normally.
    QCOMPARE(dateFromText(u"1986年5月4日2时30分"_s), theEmptyDate());
    QCOMPARE(dateFromText(u"1986年5月4日3时30分"_s), localTime(1986, 5, 4, 3, 30));
}

void TextFormsTest::readsBackItsOwnDateText_data()
{
    QTest::addColumn<QDateTime>("value");

    QTest::newRow("empty date") << theEmptyDate();
    // Year 1 is the first positive year, the lowest date expected to round-trip.
    QTest::newRow("first day of the calendar") << localTime(1, 1, 1);
    QTest::newRow("midnight") << localTime(2024, 5, 6);
    QTest::newRow("whole hour") << localTime(2024, 5, 6, 14);
    QTest::newRow("minutes") << localTime(2024, 5, 6, 14, 5);
    QTest::newRow("one second past midnight") << localTime(2024, 5, 6, 0, 0, 1);
    QTest::newRow("seconds, no minutes") << localTime(2024, 5, 6, 10, 0, 59);
    QTest::newRow("last second of a year") << localTime(9999, 12, 31, 23, 59, 59);
    // QDateTime equality compares instants, so a UTC value read back as local time still compares
    // equal.
    QTest::newRow("UTC value") << QDateTime(QDate(2024, 5, 5), QTime(16, 30), Qt::UTC);
}

void TextFormsTest::readsBackItsOwnDateText()
{
    QFETCH(QDateTime, value);
    // dateText drops milliseconds, so every value in these rows has whole seconds for the round
    // trip to hold.
    QCOMPARE(dateFromText(dateText(value)), value);
}

void TextFormsTest::tellsRecordableNumbers_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("recordable");
    QTest::newRow("plain") << QStringLiteral("12.5") << QStringLiteral("3") << true;
    // Two empty texts count as recordable.
    QTest::newRow("empty") << QString() << QString() << true;
    QTest::newRow("largest the two-decimal form writes")
        << QStringLiteral("9999999999999.4") << QStringLiteral("1") << true;
    // Half a cent more rounds the two-decimal text up to 10^13, the first value past the form.
    QTest::newRow("would be written 1e+13.00")
        << QStringLiteral("9999999999999.5") << QStringLiteral("1") << false;
    QTest::newRow("past the cents") << QStringLiteral("1e13") << QStringLiteral("0") << false;
    QTest::newRow("negative past the cents") << QStringLiteral("-1e13") << QString() << false;
    QTest::newRow("infinite quantity") << QStringLiteral("1e400") << QStringLiteral("1") << false;
    QTest::newRow("full-width infinite")
        << QStringLiteral("１ｅ４００") << QStringLiteral("1") << false;
    QTest::newRow("product overflows")
        << QStringLiteral("1e20") << QStringLiteral("1e300") << false;
    // Both factors are finite and small, yet 1e7 × 1e6 = 1e13 lies past the range the cents can
    // hold.
    QTest::newRow("product past the cents")
        << QStringLiteral("1e7") << QStringLiteral("1e6") << false;
    // Texts naming infinity or not-a-number are refused even with a suffix, with surrounding
    // blanks, in capitals or in full width.
    QTest::newRow("text of infinity") << QStringLiteral("inf.00") << QString() << false;
    QTest::newRow("text of minus infinity") << QStringLiteral("-inf") << QString() << false;
    QTest::newRow("text of not a number") << QStringLiteral("nan") << QString() << false;
    QTest::newRow("capitals, blanks around") << QStringLiteral(" INFINITY ") << QString() << false;
    QTest::newRow("full-width infinity") << QStringLiteral("ＩＮＦ") << QString() << false;
    QTest::newRow("full-width not a number") << QStringLiteral("ｎａｎ") << QString() << false;
    // A word that merely begins with the letters "inf" is still recordable, as are Chinese words.
    QTest::newRow("a word that reads as 0") << QStringLiteral("informal") << QString() << true;
    QTest::newRow("chinese words") << QStringLiteral("十个") << QString() << true;
}

void TextFormsTest::tellsRecordableNumbers()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(bool, recordable);
    QCOMPARE(isRecordableProduct(quantity, price), recordable);
}

void TextFormsTest::refusesAmountEntries_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // a word of the message; empty when accepted
    // Refusals are matched by one word contained in the message, not by the whole message.
    const QString notANumber = u"不是数字"_s;
    const QString tooLarge = u"太大"_s;
    QTest::newRow("plain") << u"5000"_s << QString();
    QTest::newRow("cents, blanks around") << u" 5000.50 "_s << QString();
    QTest::newRow("a refund") << u"-20"_s << QString();
    QTest::newRow("full-width") << u"１０００．５"_s << QString();
    QTest::newRow("exponent") << u"1e3"_s << QString();
    QTest::newRow("full-width exponent") << u"２Ｅ－２"_s << QString();
    // 1e-400 underflows to 0 and is accepted.
    QTest::newRow("too small to hold, reads 0") << u"1e-400"_s << QString();
    // Text of blanks alone gives an empty message; the window decides what to do with it.
    QTest::newRow("empty, left to the window") << u"  "_s << QString();
    QTest::newRow("past the range of a double") << u"1e400"_s << tooLarge;
    QTest::newRow("negative past the range") << u"-1e400"_s << tooLarge;
    QTest::newRow("past the cents") << u"1e13"_s << tooLarge;
    QTest::newRow("word of infinity") << u"inf"_s << notANumber;
    QTest::newRow("word of not a number") << u"NaN"_s << notANumber;
    // "1,000" is refused outright, although numberFromText would read its leading 1.
    QTest::newRow("thousands separator") << u"1,000"_s << notANumber;
    QTest::newRow("unit after it") << u"12元"_s << notANumber;
    QTest::newRow("exponent without digits") << u"1e"_s << notANumber;
    QTest::newRow("letters") << u"abc"_s << notANumber;
}

// What an entry window takes is what the ledger reads back as the same finite number.
void TextFormsTest::refusesAmountEntries()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    const QString message = amountEntryRefusal(typed);
    // An accepted entry must give an empty message and read as a finite number.
    if (refusal.isEmpty()) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QVERIFY(std::isfinite(numberFromText(typed)));
        return;
    }
    QVERIFY2(message.contains(refusal), qPrintable(message));
    // A refused entry's message must quote the entry with its surrounding blanks removed.
    QVERIFY(message.contains(typed.trimmed()));
}

// The system's zone, named once, so the C library stops looking at its file on every date.
void TextFormsTest::localTimeZoneIsReadOnce()
{
    // The earlier TZ is saved; the guard writes it back and calls tzset so the C library picks up
    // the restored zone.
    const QByteArray before = qgetenv("TZ");
    const auto restore = qScopeGuard([&before] {
        qputenv("TZ", before);
        tzset();
    });
    // With TZ unset, settling names /etc/localtime in TZ when that file exists, and otherwise
    // leaves TZ empty.
    qunsetenv("TZ");
    settleLocalTimeZone();
    QCOMPARE(qgetenv("TZ"),
             QFileInfo::exists(u"/etc/localtime"_s) ? QByteArray(":/etc/localtime") : QByteArray());

    // A TZ that is already set is left as it is.
    qputenv("TZ", "Asia/Shanghai");
    settleLocalTimeZone();
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
}

// QTEST_GUILESS_MAIN gives the test a main that runs with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TextFormsTest)
#include "tst_text_forms.moc"
