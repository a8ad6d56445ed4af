/*
 * Timers over virtual time: the scheduler and the handle it gives out share an entry, so releasing
 * the handle stops the ticks while the entry stays listed.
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
    auto entry = std::make_shared<Entry>(Entry{seconds, std::move(tick), true, now + seconds});
    scheduled.push_back(entry);
    return std::make_unique<ManualTimer>(entry);
}

ManualTimers::Entry* ManualTimers::active(double interval) {
    // Newest first: if the last timer of this interval was stopped, the answer is null even when
    // an older one still runs.
    for (auto entry = scheduled.rbegin(); entry != scheduled.rend(); ++entry)
        if ((*entry)->interval == interval)
            return (*entry)->valid ? entry->get() : nullptr;
    return nullptr;
}

void ManualTimers::advance(double seconds) {
    const double until = now + seconds;
    for (;;) {
        // Chosen afresh after each tick, since a tick may schedule or stop timers. With one
        // 300-second timer, advance(650) from 0 ticks at 300 and 600 and ends at 650.
        std::shared_ptr<Entry> next;
        for (const auto& entry : scheduled)
            if (entry->valid && entry->due <= until && (!next || entry->due < next->due))
                next = entry;
        if (!next)
            break;
        now = next->due;
        next->due += next->interval;
        const auto tick = next->tick; // a tick may release its own timer
        tick();
    }
    now = until;
}

} // namespace larchwell::testing
