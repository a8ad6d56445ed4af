#pragma once
// A FIFO put where a file is expected, with a watchdog: a reader still waiting in open() on it
// after the bound is let go (a writer opens and closes it), and the FIFO tells it was waited on.
// So a reader that blocks fails its test instead of hanging it.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace larchwell::testing {

class GuardedFifo {
  public:
    explicit GuardedFifo(std::filesystem::path path, double boundSeconds = 20);
    ~GuardedFifo();
    GuardedFifo(const GuardedFifo&) = delete;
    GuardedFifo& operator=(const GuardedFifo&) = delete;

    bool created() const { return created_; }
    // Whether a reader had to be let go.
    bool blockedAReader() const { return blocked_; }

  private:
    std::filesystem::path path_;
    bool created_ = false;
    std::atomic<bool> blocked_ = false;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread watchdog_;
};

} // namespace larchwell::testing
