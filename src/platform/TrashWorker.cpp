/*
 * Runs the sizing and emptying of the trash on the worker queue and hands results and progress
 * back through the main queue, where the callbacks run. Each task captures copies of the path, the
 * callbacks and the queue pointer, so it does not reach back into the worker object.
 */
#include "TrashWorker.h"

#include "BuildConfig.h"
#include "TrashFolder.h"

#include <unistd.h>

namespace larchwell {

namespace {

// Often enough for a moving figure, seldom enough not to flood the main thread.
constexpr std::chrono::milliseconds progressInterval{100};

} // namespace

TrashWorker::TrashWorker(std::shared_ptr<Queue> mainQueue)
    : mainQueue_(std::move(mainQueue)), worker_(std::string(applicationIdentifier()) + ".Trash") {}

void TrashWorker::measure(const std::string& topdir, std::function<void(TrashSize)> done) {
    worker_.async([topdir, done = std::move(done), mainQueue = mainQueue_]() mutable {
        // The deadline is set when the task starts, so time spent queued behind an earlier
        // emptying does not use up the limit.
        const TrashSize size =
            measureTrashFolder(topdir, getuid(), std::chrono::steady_clock::now() + measureLimit);
        mainQueue->async([done = std::move(done), size] { done(size); });
    });
}

void TrashWorker::empty(const std::string& topdir, std::function<void(std::uint64_t)> progress,
                        std::function<void(bool)> done) {
    worker_.async([topdir, progress = std::move(progress), done = std::move(done),
                   mainQueue = mainQueue_]() mutable {
        auto last = std::chrono::steady_clock::now();
        const bool complete = emptyTrashFolder(topdir, getuid(), [&](std::uint64_t removed) {
            const auto now = std::chrono::steady_clock::now();
            // Entries removed at 40, 120 and 180 ms report just the one at 120, so the last count
            // may never be reported; `done` marks the end.
            if (now - last < progressInterval)
                return;
            last = now;
            mainQueue->async([progress, removed] { progress(removed); });
        });
        mainQueue->async([done = std::move(done), complete] { done(complete); });
    });
}

} // namespace larchwell
