#pragma once

#include <QCalendarWidget>

namespace cxycg {

// A month calendar that writes the lunar day under each day's number, and the lunar month's
// name on its first day.
class LunarCalendar : public QCalendarWidget {
    Q_OBJECT

public:
    explicit LunarCalendar(QWidget *parent = nullptr);

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;
};

} // namespace cxycg
