#pragma once
// A serial queue on a thread of its own, named by its label.

#include "Queue.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace larchwell {

class SerialQueue final : public Queue {
  public:
    explicit SerialQueue(std::string label);
    // Never waits: the thread runs what is already queued, then ends by itself. A task that
    // blocks (a keyring prompt nobody answers) holds no one but its own thread.
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work) override;
    const std::string& label() const { return label_; }

  private:
    // Owned jointly with the thread, which may outlive the queue.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> work;
        bool stopping = false;
    };
    static void run(const std::shared_ptr<State>& state, const std::string& label);

    std::string label_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

} // namespace larchwell
