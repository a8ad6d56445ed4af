#pragma once
// The share's trash on a thread of its own: sizing within a time limit and emptying, with
// results and progress handed to the main queue.

#include "Queue.h"
#include "SerialQueue.h"
#include "ShareTrash.h"

#include <chrono>
#include <memory>

namespace larchwell {

class TrashWorker final : public ShareTrash {
  public:
    static constexpr std::chrono::seconds measureLimit{3};

    // The trash of the user this process runs as.
    explicit TrashWorker(std::shared_ptr<Queue> mainQueue);

    void measure(const std::string& topdir, std::function<void(TrashSize)> done) override;
    void empty(const std::string& topdir, std::function<void(std::uint64_t)> progress,
               std::function<void(bool)> done) override;

  private:
    std::shared_ptr<Queue> mainQueue_;
    SerialQueue worker_;
};

} // namespace larchwell
