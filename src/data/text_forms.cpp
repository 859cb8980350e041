#include "data/text_forms.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringView>
#include <QTime>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <locale.h>
#include <optional>
#include <stdlib.h>
#include <string>
#include <string_view>

namespace cxycg {

namespace {

// ---- Full-width folding --------------------------------------------------------------------

constexpr char16_t firstFullWidth = u'\uFF01'; // "！", the full-width "!"
constexpr char16_t lastFullWidth = u'\uFF5E';  // "～", the full-width "~"
constexpr char16_t fullWidthOffset = firstFullWidth - u'!';
constexpr char16_t ideographicSpace = u'\u3000';

char16_t halfWidth(char16_t c)
{
    if (c >= firstFullWidth && c <= lastFullWidth)
        return static_cast<char16_t>(c - fullWidthOffset);
    if (c == ideographicSpace)
        return u' ';
    return c;
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// ---- Number from text ----------------------------------------------------------------------

// The white space of the C library's isspace() in the "C" locale; the SQL function num() skips
// the same characters, so it is spelt out here rather than left to the process locale.
bool isLeadingWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Reads the leading decimal number of a text, folding full-width characters on the way, and
// collects its characters in ASCII. This runs for every row of a large sum, so it is a plain
// scanner that touches each character once and allocates nothing for numbers of usual length.
class LeadingNumberScanner {
public:
    explicit LeadingNumberScanner(QStringView text) : m_text(text) {}

    // The characters of the leading number, like "-12.5e3"; empty when the text has none.
    std::string scan()
    {
        while (isLeadingWhiteSpace(current()))
            ++m_position;
        takeOneOf(u"+-");
        bool hasDigits = takeDigits();
        if (takeOneOf(u"."))
            hasDigits = takeDigits() || hasDigits;
        if (!hasDigits)
            return {};
        takeExponent();
        return m_number;
    }

private:
    char16_t current() const
    {
        return m_position < m_text.size() ? halfWidth(m_text[m_position].unicode()) : u'\0';
    }

    bool takeOneOf(std::u16string_view characters)
    {
        const char16_t c = current();
        if (characters.find(c) == std::u16string_view::npos)
            return false;
        take(c);
        return true;
    }

    bool takeDigits()
    {
        const std::size_t start = m_number.size();
        while (isAsciiDigit(current()))
            take(current());
        return m_number.size() > start;
    }

    // An "e" counts only with digits after it: "1e" and "1e+" read as 1.
    void takeExponent()
    {
        const qsizetype position = m_position;
        const std::size_t length = m_number.size();
        if (takeOneOf(u"eE")) {
            takeOneOf(u"+-");
            if (takeDigits())
                return;
        }
        m_position = position;
        m_number.resize(length);
    }

    void take(char16_t asciiCharacter)
    {
        m_number += static_cast<char>(asciiCharacter);
        ++m_position;
    }

    QStringView m_text;
    qsizetype m_position = 0;
    std::string m_number;
};

// The scanner has checked the syntax; the C library does the correctly rounded conversion,
// giving ±infinity for huge exponents and 0 for tiny ones. It must use the "C" locale whatever
// the process locale says, or "12.5" would read as 12 under a locale with a decimal comma.
double decimalNumber(const std::string &number)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(number.c_str(), nullptr, cLocale);
}

// ---- Number texts --------------------------------------------------------------------------

// printf's "%.<significantDigits>g" in the "C" locale. std::to_chars rounds exactly as printf
// does (QString::asprintf rounds some ties differently) and never looks at the process locale.
// A zero is written "0" whatever its sign bit: an amount of -5 × 0.00 is no negative amount.
QString generalNumberText(double value, int significantDigits)
{
    if (value == 0.0)
        return QStringLiteral("0");
    std::array<char, 32> buffer{}; // the longest, "-1.234567890123e-308", needs 20
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::general, significantDigits)
                         .ptr;
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

// A magnitude in whole hundredths, rounded half up. The added 1e-12 lets a value stored a hair
// below a half, like 2.675 (2.67499999...), round the way its decimal text reads.
double hundredthsRoundedHalfUp(double magnitude)
{
    const double scaled = magnitude * 100 + 1e-12;
    const double whole = std::floor(scaled);
    return scaled - whole >= 0.5 ? whole + 1 : whole;
}

// ---- Chinese capitals ----------------------------------------------------------------------

// The places of an amount in fen, lowest first: fen, jiao, then the yuan places from units up to
// 万亿, the highest the form names.
constexpr int fenPlace = 0;
constexpr int yuanPlace = 2;
constexpr int wanPlace = 6;
constexpr int yiPlace = 10;
constexpr int placeCount = 15;
constexpr double fenLimit = 1e15;

constexpr std::u16string_view capitalDigits = u"零壹贰叁肆伍陆柒捌玖";
// The unit written after a place's digit; the units place of yuan has none ("元" follows the
// whole yuan part instead).
constexpr std::array<char16_t, placeCount> placeUnits{u'分', u'角', u'\0', u'拾', u'佰',
                                                      u'仟', u'万', u'拾', u'佰', u'仟',
                                                      u'亿', u'拾', u'佰', u'仟', u'万'};

using PlaceDigits = std::array<int, placeCount>;

PlaceDigits placeDigits(quint64 fen)
{
    PlaceDigits digits{};
    for (int &digit : digits) {
        digit = static_cast<int>(fen % 10);
        fen /= 10;
    }
    return digits;
}

int highestNonZeroPlace(const PlaceDigits &digits)
{
    int place = placeCount - 1;
    while (place > 0 && digits[place] == 0)
        --place;
    return place;
}

// "万" and "亿" name a whole group of places: 万 the places from 万 up to 千万, 亿 those from 亿
// up to 万亿. When the group's lowest place is zero and a higher place of the group holds a
// digit, the group name is still written, right after that group's digits.
bool namesGroupWithoutOwnDigit(const PlaceDigits &digits, int place)
{
    if (place != wanPlace && place != yiPlace)
        return false;
    const int groupEnd = place == wanPlace ? yiPlace : placeCount;
    for (int higher = place + 1; higher < groupEnd; ++higher) {
        if (digits[higher] != 0)
            return true;
    }
    return false;
}

// Reads the places from the highest non-zero one down. A run of zeros writes a single "零", and
// only once a non-zero digit follows it, so the zeros below the lowest digit write nothing and
// "元" or a group name ends up before the "零" of a run they fall inside (壹拾元零伍角).
QString capitalPlacesText(const PlaceDigits &digits, bool hasYuan)
{
    QString text;
    bool zeroPending = false;
    for (int place = highestNonZeroPlace(digits); place >= fenPlace; --place) {
        const int digit = digits[place];
        if (digit != 0) {
            if (zeroPending)
                text += capitalDigits[0];
            zeroPending = false;
            text += capitalDigits[digit];
            if (place != yuanPlace)
                text += placeUnits[place];
        } else {
            zeroPending = true;
            if (namesGroupWithoutOwnDigit(digits, place))
                text += placeUnits[place];
        }
        if (place == yuanPlace && hasYuan)
            text += u'元';
    }
    return text;
}

// ---- Dates ---------------------------------------------------------------------------------

// The parts of a date text in the order they are read, with the most digits each may have and
// the characters that may end it. The system writes 年月日时分秒, but dates typed or imported
// often read "2024.5.6 14:30": the date parts may also end in - . / or :, the day in a blank,
// and the hour and minute in ":", the usual way of writing a time of day.
struct DateTextPart {
    int maxDigits;
    std::u16string_view endMarks;
};

constexpr std::array<DateTextPart, 6> dateTextParts{{
    {9, u"年-./:"}, // nine digits keep the year within an int
    {2, u"月-./:"},
    {2, u"日-./: "},
    {2, u"时:"},
    {2, u"分:"},
    {2, u"秒"},
}};

using DateTextNumbers = std::array<int, dateTextParts.size()>;

// The numbers of year, month, day, hour, minute and second of a folded date text, the missing
// trailing ones 0; nothing when the text breaks the form.
std::optional<DateTextNumbers> dateTextNumbers(QStringView text)
{
    DateTextNumbers numbers{};
    qsizetype position = 0;
    for (std::size_t part = 0; part < dateTextParts.size() && position < text.size(); ++part) {
        const qsizetype digitsStart = position;
        int number = 0;
        while (position < text.size() && position - digitsStart < dateTextParts[part].maxDigits &&
               isAsciiDigit(text[position].unicode())) {
            number = number * 10 + (text[position].unicode() - u'0');
            ++position;
        }
        if (position == digitsStart)
            return std::nullopt;
        numbers[part] = number;
        if (position < text.size()) {
            if (dateTextParts[part].endMarks.find(text[position].unicode()) ==
                std::u16string_view::npos)
                return std::nullopt;
            ++position;
        }
    }
    if (position < text.size())
        return std::nullopt;
    return numbers;
}

// The leading number as the C library reads it, infinity for a number past the range of a
// double included.
double leadingNumber(const QString &text)
{
    const std::string number = LeadingNumberScanner(text).scan();
    return number.empty() ? 0.0 : decimalNumber(number);
}

} // namespace

QString foldFullWidth(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text)
        folded += QChar(halfWidth(c.unicode()));
    return folded;
}

double numberFromText(const QString &text)
{
    // An amount past the range of a double ("1e400") is no amount the ledger can add up: one
    // such text would make every sum it takes part in infinite.
    const double value = leadingNumber(text);
    return std::isfinite(value) ? value : 0.0;
}

QString plainNumberText(double value)
{
    return generalNumberText(value, 13);
}

QString singleNumberText(float value)
{
    return generalNumberText(static_cast<double>(value), 6);
}

bool isRecordableNumber(double value)
{
    // The two-decimal form writes at most 13 significant digits: from half a unit below the
    // limit on, it would round to the limit and write "1e+13.00".
    return std::isfinite(value) && std::abs(value) < largestRecordableNumber - 0.5;
}

bool isRecordableNumberText(const QString &text)
{
    // The texts the number forms give infinity and "not a number", which read back as 0.
    static const QRegularExpression notANumber(QStringLiteral("^[+-]?(inf|infinity|nan)(\\.0*)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (!isRecordableNumber(leadingNumber(text)))
        return false;
    // Both words hold an "n" in one width or the other; the amounts of a million ledger lines
    // are checked on every write, so most texts are let through without the expression.
    const auto isLetterN = [](QChar c) {
        const char16_t folded = halfWidth(c.unicode());
        return folded == u'n' || folded == u'N';
    };
    return std::none_of(text.begin(), text.end(), isLetterN) ||
           !notANumber.match(foldFullWidth(text).trimmed()).hasMatch();
}

QString amountEntryRefusal(const QString &typed)
{
    const QString folded = foldFullWidth(typed).trimmed();
    if (folded.isEmpty())
        return {};
    // The whole text must be the number: the ledger reads an amount by its leading number only,
    // so "1,000" would count as 1 and "12元" as 12.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!number.match(folded).hasMatch()) {
        return QStringLiteral("金额“%1”不是数字：请只填写数字，如 5000 或 5000.50，"
                              "不要加逗号、空格或“元”等文字")
            .arg(typed.trimmed());
    }
    if (!isRecordableNumberText(folded))
        return QStringLiteral("金额“%1”太大，无法记账").arg(typed.trimmed());
    return {};
}

bool isRecordableProduct(const QString &quantity, const QString &price)
{
    return isRecordableNumberText(quantity) && isRecordableNumberText(price) &&
           isRecordableNumber(numberFromText(quantity) * numberFromText(price));
}

QString twoDecimalText(double value)
{
    const double magnitude = hundredthsRoundedHalfUp(std::fabs(value)) / 100;
    QString text = plainNumberText(value < 0 ? -magnitude : magnitude);
    qsizetype point = text.indexOf(u'.');
    if (point < 0) {
        point = text.size();
        text += u'.';
    }
    while (text.size() - point - 1 < 2)
        text += u'0';
    return text;
}

QString chineseCapitalText(double value)
{
    const double fen = hundredthsRoundedHalfUp(std::fabs(value));
    if (!(fen < fenLimit)) // also refuses infinity and NaN
        return {};
    if (fen == 0)
        return QString(capitalDigits[0]);
    const PlaceDigits digits = placeDigits(static_cast<quint64>(fen));
    QString text = capitalPlacesText(digits, fen >= 100);
    if (digits[fenPlace] == 0)
        text += u'整';
    if (value < 0)
        text.prepend(u'负');
    return text;
}

QString dateText(const QDateTime &value)
{
    // A value that holds no date (a NULL column) is written as the empty date it stands for.
    const QDateTime local = value.isValid() ? value.toLocalTime() : emptyDate();
    const QDate date = local.date();
    const QTime time = local.time();
    // Appended piece by piece: every date a list or an export shows comes through here, and a
    // formatted print of the same costs several times as much.
    QString text;
    text.reserve(24);
    const auto append = [&text](int number, char16_t unit) {
        char digits[16];
        const char *end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        text += QLatin1String(digits, end);
        text += QChar(unit);
    };
    append(date.year(), u'年');
    append(date.month(), u'月');
    append(date.day(), u'日');
    // Milliseconds have no place in the form; a time of day is judged by its whole seconds.
    if (time.second() != 0 || time.minute() != 0 || time.hour() != 0)
        append(time.hour(), u'时');
    if (time.second() != 0 || time.minute() != 0)
        append(time.minute(), u'分');
    if (time.second() != 0)
        append(time.second(), u'秒');
    return text;
}

QDateTime dateFromText(const QString &text)
{
    const std::optional<DateTextNumbers> numbers = dateTextNumbers(foldFullWidth(text));
    if (!numbers)
        return emptyDate();
    const auto [year, month, day, hour, minute, second] = *numbers;
    // QDate and QTime refuse month 13, 2月30日 or hour 24 instead of carrying them over.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return emptyDate();
    // A local time skipped when the clocks went forward is no real time of that day either.
    const QDateTime value(date, time, Qt::LocalTime);
    if (!value.isValid() || value.date() != date || value.time() != time)
        return emptyDate();
    return value;
}

QDateTime emptyDate()
{
    return QDateTime(QDate(100, 1, 1), QTime(0, 0), Qt::LocalTime);
}

} // namespace cxycg
