#pragma once

#include <QDateEdit>
#include <QDateTime>

namespace cxycg {

// A date box with a calendar that drops down, showing dates as "2024年5月6日". Its value is
// the date at midnight: the time of day never takes part in what the windows store or compare.
class DateBox : public QDateEdit {
    Q_OBJECT

public:
    explicit DateBox(QWidget *parent = nullptr);

    QDateTime value() const;
    // Keeps the date part of the given moment.
    void setValue(const QDateTime &value);

signals:
    void valueChanged(const QDateTime &value);
};

} // namespace cxycg
