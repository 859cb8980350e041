/*
 * Wraps QDateEdit to start at today with a drop-down calendar, and re-emits every date change as a
 * midnight QDateTime through valueChanged.
 */
#include "widgets/date_box.h"

using namespace Qt::StringLiterals;

namespace cxycg {

DateBox::DateBox(QWidget *parent) : QDateEdit(QDate::currentDate(), parent)
{
    setDisplayFormat(u"yyyy年M月d日"_s);
    setCalendarPopup(true);
    connect(this, &QDateEdit::dateChanged, this, [this] { emit valueChanged(value()); });
}

QDateTime DateBox::value() const
{
    return QDateTime(date(), QTime(0, 0));
}

void DateBox::setValue(const QDateTime &value)
{
    setDate(value.date());
}

} // namespace cxycg
