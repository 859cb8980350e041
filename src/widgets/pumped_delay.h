#pragma once

#include <QtGlobal>

namespace cxycg {

// The units of a pumped delay, numbered as the callers pass them.
enum class DelayUnit { Milliseconds = 0, Seconds = 1, Minutes = 2, Hours = 3 };

// The length of a delay in milliseconds; a negative amount is no delay.
qint64 delayMilliseconds(int amount, DelayUnit unit = DelayUnit::Milliseconds);

// Waits the given time while the user interface stays alive: events, timers and clicks are
// processed during the wait, so other handlers may run in the middle of the caller.
void pumpedDelay(int amount, DelayUnit unit = DelayUnit::Milliseconds);

} // namespace cxycg
