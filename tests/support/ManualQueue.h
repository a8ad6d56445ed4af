#pragma once
// A queue for tests: work runs only when the test says so, on the test's thread.
// Safe to submit to from other threads.

#include "Queue.h"

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

namespace larchwell::testing {

class ManualQueue final : public Queue {
  public:
    void async(std::function<void()> work) override;
    // Runs queued work, including work queued meanwhile, until none is left; returns how much ran.
    int runUntilIdle();
    // Runs work as it arrives until `done` holds or the bound passes; returns whether it held.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds bound = std::chrono::seconds(20));
    bool empty() const;

  private:
    bool runOne();

    mutable std::mutex mutex_;
    std::deque<std::function<void()>> work_;
};

} // namespace larchwell::testing
