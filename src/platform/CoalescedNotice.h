#pragma once
// "Something changed", handed from any thread to a handler on the main queue, with at most one
// hand-over outstanding: a change that meets one still queued is covered by it, because the
// handler reads the state afresh after the queued work has begun.

#include "Queue.h"

#include <atomic>
#include <functional>
#include <memory>

namespace larchwell {

class CoalescedNotice {
  public:
    explicit CoalescedNotice(std::shared_ptr<Queue> mainQueue);
    CoalescedNotice(const CoalescedNotice&) = delete;
    CoalescedNotice& operator=(const CoalescedNotice&) = delete;

    // On the main thread. Notices that run while no handler is set are dropped.
    void setHandler(std::function<void()> handler);
    // From any thread, but not after the notice's destruction has begun: its owner stops the
    // posting threads first. Work still queued when the notice goes does nothing.
    void post();

  private:
    struct State {
        std::shared_ptr<Queue> mainQueue;
        std::function<void()> handler; // main thread only
        std::atomic<bool> pending = false;
    };
    std::shared_ptr<State> state_;
};

} // namespace larchwell
