#pragma once
// Port: repeating timers on the main loop, so a 300-second interval is a call in tests.

#include <functional>
#include <memory>

namespace larchwell {

// A repeating timer on the main loop; ends when invalidated or released.
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
};

class TimerScheduler {
  public:
    virtual ~TimerScheduler() = default;
    // The first tick comes one interval after scheduling; ticks run on the main thread.
    virtual std::unique_ptr<Timer> scheduleRepeating(double seconds,
                                                     std::function<void()> tick) = 0;
};

} // namespace larchwell
