#pragma once
// A serial queue on a thread of its own, named by its label.

#include "Dispatch.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace larchwell {

class SerialQueue final : public Queue {
  public:
    explicit SerialQueue(std::string label);
    // Runs what is already queued, then ends the thread.
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work) override;
    const std::string& label() const { return label_; }

  private:
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace larchwell
