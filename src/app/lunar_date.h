#pragma once

#include <QDate>
#include <QString>

namespace cxycg {

// A day of the Chinese lunisolar calendar. From 正月初一 of 1900 to the end of the lunar year 2100
// it is the official calendar, read from a table of its months; ICU's Chinese calendar, an
// astronomical reckoning that is a day off the official one in some months, gives the days
// beyond.
struct LunarDate {
    int month = 0; // 1 to 12
    int day = 0;   // 1 to 30
    bool leapMonth = false;
    bool valid = false;

    // "正月", "闰四月", "腊月"...
    QString monthName() const;
    // "初一" ... "三十"
    QString dayName() const;
    // What a calendar cell shows under the day's number: the month's name on its first day,
    // otherwise the day's name.
    QString cellText() const;
};

LunarDate lunarDate(const QDate &date);

} // namespace cxycg
