/*
 * Holds submitted work until a run method is called, then executes it on the caller's thread,
 * first in, first out.
 */
#include "ManualQueue.h"

#include <thread>

namespace larchwell::testing {

void ManualQueue::async(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
}

bool ManualQueue::runOne() {
    std::function<void()> next;
    {
        std::lock_guard lock(mutex_);
        if (work_.empty())
            return false;
        next = std::move(work_.front());
        work_.pop_front();
    }
    // Runs outside the lock, because the work may itself call async(), which would deadlock on the
    // non-recursive mutex.
    next();
    return true;
}

int ManualQueue::runUntilIdle() {
    int ran = 0;
    while (runOne())
        ++ran;
    return ran;
}

bool ManualQueue::runUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (!runOne()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Work may still come from another thread; the pause avoids spinning until then.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return true;
}

bool ManualQueue::empty() const {
    std::lock_guard lock(mutex_);
    return work_.empty();
}

} // namespace larchwell::testing
