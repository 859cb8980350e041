#pragma once

// How a step of a window feels: started from the event loop, as a click starts it, and watched
// until it has settled. A timer that fires every 2 ms measures how late it comes, which is how
// long the event loop stood still; the first screen is the moment the step's result shows.

#include "bench_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace cxycg::bench {

struct StepFigures {
    double firstScreenMs = -1;
    double settledMs = -1;
    double worstStallMs = 0;
};

// Runs a step from the event loop and watches the loop until the step has settled.
inline StepFigures runStep(const std::function<void()> &step, const std::function<bool()> &shown,
                           const std::function<void()> &paint, const std::function<bool()> &settled)
{
    constexpr int meterMs = 2;
    StepFigures figures;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer meter;
    meter.setInterval(meterMs);
    qint64 lastTick = 0;
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        figures.worstStallMs = std::max(figures.worstStallMs, (now - lastTick) / 1e6 - meterMs);
        lastTick = now;
    });
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (figures.firstScreenMs < 0 && shown()) {
            paint();
            figures.firstScreenMs = clock.nsecsElapsed() / 1e6;
        }
        if (figures.firstScreenMs >= 0 && settled()) {
            figures.settledMs = clock.nsecsElapsed() / 1e6;
            loop.quit();
        }
        if (clock.elapsed() > 120000)
            fail(QStringLiteral("a step did not settle within two minutes"));
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        meter.start();
        watch.start();
        step();
    });
    loop.exec();
    return figures;
}

// The time a step takes, called directly.
inline double timed(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return elapsedMs(timer);
}

// A time over its floor, as "2.4x"; "-" without a floor.
inline QString ratioText(double ms, double floorMs)
{
    return floorMs > 0 ? QString::number(ms / floorMs, 'f', 2) + u"x"_qs : u"-"_qs;
}

} // namespace cxycg::bench
