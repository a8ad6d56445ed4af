#pragma once
// Repeating timers on the Qt event loop of the main thread, for the poll timer.

#include "TimerScheduler.h"

namespace larchwell {

class QtTimerScheduler final : public TimerScheduler {
  public:
    // Must be called on the main thread; ticks run there.
    std::unique_ptr<Timer> scheduleRepeating(double seconds, std::function<void()> tick) override;
};

} // namespace larchwell
