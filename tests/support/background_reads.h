#pragma once

#include "data/background_read.h"

#include <QObject>
#include <QTest>
#include <algorithm>

namespace cxycg::testing {

// Waits until no read a window started on the background worker is still under way, as a
// person waits for the list to fill before looking at it; the window has shown the outcome then.
inline bool backgroundReadsSettled(const QObject *window)
{
    const QList<BackgroundRead *> reads = window->findChildren<BackgroundRead *>();
    return std::none_of(reads.begin(), reads.end(),
                        [](const BackgroundRead *read) { return read->isRunning(); });
}

inline void waitForBackgroundReads(const QObject *window)
{
    QTRY_VERIFY_WITH_TIMEOUT(backgroundReadsSettled(window), 20000);
}

} // namespace cxycg::testing
