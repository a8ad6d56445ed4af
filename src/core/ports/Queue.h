#pragma once
// Port: a queue that runs submitted work later, in submission order, on its own thread
// (the main queue runs it on the main thread).

#include <functional>

namespace larchwell {

class Queue {
  public:
    virtual ~Queue() = default;
    // Safe to call from any thread; never runs `work` before returning.
    virtual void async(std::function<void()> work) = 0;
};

} // namespace larchwell
