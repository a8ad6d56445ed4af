#include "CoalescedNotice.h"

namespace larchwell {

CoalescedNotice::CoalescedNotice(std::shared_ptr<Queue> mainQueue)
    : state_(std::make_shared<State>()) {
    state_->mainQueue = std::move(mainQueue);
}

void CoalescedNotice::setHandler(std::function<void()> handler) {
    state_->handler = std::move(handler);
}

void CoalescedNotice::post() {
    if (state_->pending.exchange(true))
        return;
    state_->mainQueue->async([weak = std::weak_ptr<State>(state_)] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        // Cleared before the handler reads anything, so a change from now on posts anew.
        state->pending = false;
        if (state->handler)
            state->handler();
    });
}

} // namespace larchwell
