#include "app/lunar_date.h"

#include <memory>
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
    UErrorCode status = U_ZERO_ERROR;
    // China's calendar is computed for UTC+8 whatever the machine's zone is.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("Asia/Shanghai"),
                                      icu::Locale("zh_CN@calendar=chinese"), status));
    if (U_FAILURE(status) || !date.isValid())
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
