/*
 * Hands out timers whose entries the test can tick and inspect.
 */
#include "StatusFakes.h"

namespace larchwell::testing {

namespace {
class ManualTimer final : public Timer {
  public:
    explicit ManualTimer(std::shared_ptr<ManualTimers::Entry> entry) : entry_(std::move(entry)) {}
    ~ManualTimer() override { invalidate(); }
    void invalidate() override { entry_->valid = false; }

  private:
    std::shared_ptr<ManualTimers::Entry> entry_;
};
} // namespace

std::unique_ptr<Timer> ManualTimers::scheduleRepeating(double seconds, std::function<void()> tick) {
    auto entry = std::make_shared<Entry>(Entry{seconds, std::move(tick), true});
    scheduled.push_back(entry);
    // Timer and list share the entry, so a test can still read it, with valid false, after the
    // timer is destroyed.
    return std::make_unique<ManualTimer>(entry);
}

ManualTimers::Entry* ManualTimers::active() {
    // Only the newest entry is considered, even if an older one is still valid.
    if (scheduled.empty() || !scheduled.back()->valid)
        return nullptr;
    return scheduled.back().get();
}

} // namespace larchwell::testing
