/*
 * Draws a month calendar whose cells show the Gregorian day in their upper part and the lunar day
 * from lunarDate below it, shading the selected date and today.
 */
#include "app/lunar_calendar.h"

#include "app/lunar_date.h"

#include <QPainter>
#include <QTextCharFormat>

namespace cxycg {

LunarCalendar::LunarCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("农历月历1"));
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    setFirstDayOfWeek(Qt::Sunday);
}

void LunarCalendar::paintCell(QPainter *painter, const QRect &rect, QDate date) const
{
    painter->save();
    const bool selected = date == selectedDate();
    const bool inMonth = date.month() == monthShown();
    const bool today = date == QDate::currentDate();
    const QPalette &colours = palette();
    // The selected date's fill wins over today's, so a selected today shows only the highlight.
    if (selected)
        painter->fillRect(rect.adjusted(1, 1, -1, -1), colours.highlight());
    else if (today)
        painter->fillRect(rect.adjusted(1, 1, -1, -1), QColor(0xFF, 0xF3, 0xCD));

    QColor dayColour = colours.text().color();
    // Days 6 and 7, Saturday and Sunday, are drawn red; out-of-month days fade, and the selected
    // cell's highlight colour overrides both.
    if (date.dayOfWeek() >= 6)
        dayColour = QColor(0xC0, 0x39, 0x2B);
    if (!inMonth)
        dayColour.setAlpha(90);
    if (selected)
        dayColour = colours.highlightedText().color();

    QFont dayFont = font();
    dayFont.setBold(today);
    painter->setFont(dayFont);
    painter->setPen(dayColour);
    // The upper part takes three fifths of the height: a 50 px cell gives 30 px to the day number
    // and the lower part the rest.
    const QRect upper(rect.left(), rect.top() + 1, rect.width(), rect.height() * 3 / 5);
    painter->drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, QString::number(date.day()));

    const LunarDate lunar = lunarDate(date);
    QFont lunarFont = font();
    lunarFont.setPointSizeF(font().pointSizeF() * 0.72);
    painter->setFont(lunarFont);
    // The first day of a lunar month gets a red tone; other lunar days are grey.
    QColor lunarColour = lunar.day == 1 ? QColor(0xB0, 0x3A, 0x2E) : QColor(0x6C, 0x75, 0x7D);
    if (!inMonth)
        lunarColour.setAlpha(90);
    if (selected)
        lunarColour = colours.highlightedText().color();
    painter->setPen(lunarColour);
    const QRect lower(rect.left(), upper.bottom(), rect.width(), rect.bottom() - upper.bottom());
    painter->drawText(lower, Qt::AlignHCenter | Qt::AlignTop, lunar.cellText());
    painter->restore();
}

} // namespace cxycg
