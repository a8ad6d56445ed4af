/*
 * Keeps a reader from waiting for ever on a FIFO, by a thread that becomes its writer for a moment
 * once the bound has passed.
 */
#include "GuardedFifo.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larchwell::testing {

GuardedFifo::GuardedFifo(std::filesystem::path path, double boundSeconds) : path_(std::move(path)) {
    created_ = mkfifo(path_.c_str(), 0600) == 0;
    watchdog_ = std::thread([this, boundSeconds] {
        std::unique_lock lock(mutex_);
        auto wait = std::chrono::duration<double>(boundSeconds);
        while (!stop_.wait_for(lock, wait, [this] { return stopping_; })) {
            // Succeeds only while a reader has the FIFO open, or waits in open() for a writer.
            const int writer = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                blocked_ = true;
                close(writer);
            }
            // After the first bound, 20 seconds by default, it looks again every 100 ms, so a
            // later reader is let go much sooner.
            wait = std::chrono::milliseconds(100);
        }
    });
}

GuardedFifo::~GuardedFifo() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_one();
    // Joined before the unlink, so the watchdog never tries a path that is already gone.
    watchdog_.join();
    unlink(path_.c_str());
}

} // namespace larchwell::testing
