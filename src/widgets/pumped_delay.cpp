#include "widgets/pumped_delay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace cxycg {

qint64 delayMilliseconds(int amount, DelayUnit unit)
{
    static constexpr qint64 kUnitMilliseconds[] = {1, 1000, 60 * 1000, 60 * 60 * 1000};
    return std::max(0, amount) * kUnitMilliseconds[int(unit)];
}

void pumpedDelay(int amount, DelayUnit unit)
{
    const qint64 total = delayMilliseconds(amount, unit);
    if (total == 0) {
        QCoreApplication::processEvents();
        return;
    }

    // A timer takes at most INT_MAX milliseconds (24 days), so a longer wait runs in pieces
    // against one deadline.
    const QDeadlineTimer deadline(total, Qt::PreciseTimer);
    for (qint64 left = total; left > 0; left = deadline.remainingTime()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(int(std::min<qint64>(left, std::numeric_limits<int>::max())));
        loop.exec();
        // The loop also ends when the application quits; the wait is then over too.
        if (timer.isActive())
            return;
    }
}

} // namespace cxycg
