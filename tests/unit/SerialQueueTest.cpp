#include "SerialQueue.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace larchwell {
namespace {

// Bound of every wait: generous, so that a slow machine (or a sanitizer) passes too.
constexpr std::chrono::seconds patience{30};

TEST(SerialQueueTest, RunsWorkInOrderOnOneThreadNamedAfterTheLabelsEnd) {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::string name;
    std::promise<void> done;
    {
        SerialQueue queue("org.larchwell.Larchwell.Keychain");
        for (int i = 0; i < 100; ++i) {
            queue.async([&, i] {
                std::lock_guard lock(mutex);
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
        queue.async([&] {
            char buffer[16] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            name = buffer;
            done.set_value();
        });
        ASSERT_EQ(done.get_future().wait_for(patience), std::future_status::ready);
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    for (const auto& thread : threads)
        EXPECT_EQ(thread, threads.front());
    EXPECT_EQ(name, "chwell.Keychain") << "the kernel keeps 15 characters: the distinctive end";
}

TEST(SerialQueueTest, DestructionNeverWaitsAndWhatIsQueuedStillRuns) {
    std::promise<void> go;
    // Shared: the queue's thread may still hold it when the test ends.
    auto ran = std::make_shared<std::promise<int>>();
    auto count = std::make_shared<int>(0); // touched by the queue's thread only
    const auto started = std::chrono::steady_clock::now();
    {
        SerialQueue queue("test.Drain");
        // A task that blocks, as a keyring call does while its prompt stays open.
        queue.async([blocked = go.get_future().share()] { blocked.wait(); });
        for (int i = 0; i < 50; ++i)
            queue.async([count] { ++*count; });
        queue.async([count, ran] { ran->set_value(*count); });
    }
    // Far above what returning takes; a bound that holds on a slow, busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    go.set_value();
    auto result = ran->get_future();
    ASSERT_EQ(result.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(result.get(), 50);
}

TEST(SerialQueueTest, ATaskMayReleaseTheLastReferenceAndLaterTasksStillRun) {
    auto queue = std::make_shared<SerialQueue>("test.Release");
    std::promise<void> go;
    std::promise<void> released;
    std::promise<void> after;
    queue->async([started = go.get_future().share()] { started.wait(); });
    queue->async([last = queue, &released]() mutable {
        last.reset(); // the queue goes while one of its tasks runs on its thread
        released.set_value();
    });
    queue->async([&after] { after.set_value(); });
    queue.reset();
    go.set_value();
    EXPECT_EQ(released.get_future().wait_for(patience), std::future_status::ready);
    EXPECT_EQ(after.get_future().wait_for(patience), std::future_status::ready);
}

} // namespace
} // namespace larchwell
