#include "SerialQueue.h"

#include <pthread.h>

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
    // The kernel keeps at most 15 characters of a thread name: keep the label's end,
    // which tells the queues apart ("...Keychain", "...NetMon").
    const std::string name = label.size() > 15 ? label.substr(label.size() - 15) : label;
    pthread_setname_np(pthread_self(), name.c_str());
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
