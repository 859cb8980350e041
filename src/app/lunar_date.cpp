#include "app/lunar_date.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>

namespace cxycg {
namespace {

const char16_t *const monthNames[] = {u"正月", u"二月", u"三月", u"四月", u"五月", u"六月",
                                      u"七月", u"八月", u"九月", u"十月", u"冬月", u"腊月"};
const char16_t *const tens[] = {u"初", u"十", u"廿", u"三"};
const char16_t *const units[] = {u"十", u"一", u"二", u"三", u"四",
                                 u"五", u"六", u"七", u"八", u"九"};

// The official calendar's lunar years from 1900 on, one word each, made by
// tools/make_lunar_table.mjs: bits 0-12 say which of the year's months, in order with a leap month
// right after its namesake, have 30 days rather than 29; bits 13-16 are the leap month's number,
// 0 for none; bits 17-22 are the day of the Gregorian year of 正月初一, counted from 0.
constexpr std::uint32_t lunarYears[] = {
#include "app/lunar_table.inc"
};
constexpr int firstTableYear = 1900;
constexpr int lastTableYear = firstTableYear + static_cast<int>(std::size(lunarYears)) - 1;

// The date from the table, or nothing when the table does not reach it.
std::optional<LunarDate> fromTable(const QDate &date)
{
    // 正月初一 falls between 21 January and 20 February, so the date belongs to the lunar year of
    // its own Gregorian year or of the one before.
    for (int year = date.year(); year >= date.year() - 1; --year) {
        if (year < firstTableYear || year > lastTableYear)
            continue;
        const std::uint32_t word = lunarYears[year - firstTableYear];
        qint64 offset = QDate(year, 1, 1).addDays((word >> 17) & 0x3f).daysTo(date);
        if (offset < 0)
            continue;
        const int leap = static_cast<int>((word >> 13) & 0xf);
        const int months = leap ? 13 : 12;
        for (int i = 0; i < months; ++i) {
            const int days = (word >> i) & 1 ? 30 : 29;
            if (offset < days) {
                LunarDate lunar;
                lunar.leapMonth = leap && i == leap;
                lunar.month = leap && i >= leap ? i : i + 1;
                lunar.day = static_cast<int>(offset) + 1;
                lunar.valid = true;
                return lunar;
            }
            offset -= days;
        }
        // Past the last month of the table's last year.
        return std::nullopt;
    }
    return std::nullopt;
}

// Milliseconds since 1970 of the date's noon in UTC: noon keeps the day the same whatever
// offset the calendar works in.
UDate noonOf(const QDate &date)
{
    return static_cast<UDate>(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
}

} // namespace

QString LunarDate::monthName() const
{
    if (!valid)
        return {};
    const QString name = QString::fromUtf16(monthNames[(month - 1) % 12]);
    return leapMonth ? QStringLiteral("闰") + name : name;
}

QString LunarDate::dayName() const
{
    if (!valid)
        return {};
    if (day == 10)
        return QStringLiteral("初十");
    if (day == 20)
        return QStringLiteral("二十");
    if (day == 30)
        return QStringLiteral("三十");
    return QString::fromUtf16(tens[day / 10]) + QString::fromUtf16(units[day % 10]);
}

QString LunarDate::cellText() const
{
    return day == 1 ? monthName() : dayName();
}

LunarDate lunarDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    if (const std::optional<LunarDate> lunar = fromTable(date))
        return *lunar;
    UErrorCode status = U_ZERO_ERROR;
    // China's calendar is computed for UTC+8 whatever the machine's zone is.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("Asia/Shanghai"),
                                      icu::Locale("zh_CN@calendar=chinese"), status));
    if (U_FAILURE(status))
        return {};
    calendar->setTime(noonOf(date), status);
    LunarDate lunar;
    lunar.month = calendar->get(UCAL_MONTH, status) + 1;
    lunar.day = calendar->get(UCAL_DATE, status);
    lunar.leapMonth = calendar->get(UCAL_IS_LEAP_MONTH, status) != 0;
    lunar.valid = U_SUCCESS(status);
    return lunar;
}

} // namespace cxycg
