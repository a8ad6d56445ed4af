#include "SerialQueue.h"

#include "ThreadName.h"

namespace larchwell {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    thread_ = std::thread([state = state_, label = label_] { run(state, label); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    // The thread finishes the queued work on the state it shares, never touching this object
    // again. Waiting for it here would hold the owner (the main thread) for as long as a task
    // blocks, and a task may release the queue from the thread itself.
    thread_.detach();
}

void SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(state_->mutex);
        state_->work.push_back(std::move(work));
    }
    state_->wake.notify_one();
}

void SerialQueue::run(const std::shared_ptr<State>& state, const std::string& label) {
    nameThisThread(label);
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&state] { return state->stopping || !state->work.empty(); });
            if (state->work.empty())
                return;
            next = std::move(state->work.front());
            state->work.pop_front();
        }
        next();
    }
}

} // namespace larchwell
