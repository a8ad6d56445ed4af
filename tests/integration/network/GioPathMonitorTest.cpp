// The path monitor against the kernel's routing table, in a network namespace of the test's
// own (see in-network-namespace): no default route at start, then one added and removed.

#include "GioPathMonitor.h"

#include "BuildConfig.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace larchwell {
namespace {

using namespace std::chrono_literals;

// Every report with the name of the thread it came on.
class Reports {
  public:
    std::function<void(bool)> handler() {
        return [this](bool up) {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::lock_guard lock(mutex_);
            values_.push_back(up);
            threads_.emplace_back(name);
            changed_.notify_all();
        };
    }
    // Waits, generously, until `count` reports have come.
    std::vector<bool> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [&] { return values_.size() >= count; });
        return values_;
    }
    std::vector<bool> values() {
        std::lock_guard lock(mutex_);
        return values_;
    }
    std::vector<std::string> threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> values_;
    std::vector<std::string> threads_;
};

void setDefaultRoute(bool present) {
    const int status =
        std::system(present ? "ip route add default dev lo" : "ip route del default");
    ASSERT_EQ(status, 0) << "changing the default route failed";
}

std::string monitorLabel() {
    return std::string(applicationIdentifier()) + ".NetMon";
}

// Routes are only ever changed in a namespace of the test's own, never in the one the
// wrapper was started in (the machine's).
bool inPrivateNetworkNamespace() {
    const char* outer = std::getenv("LARCHWELL_OUTER_NETNS");
    std::error_code error;
    const auto own = std::filesystem::read_symlink("/proc/self/ns/net", error);
    return outer && !error && own != std::filesystem::path(outer);
}

class GioPathMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!inPrivateNetworkNamespace())
            GTEST_SKIP() << "not in a network namespace of its own: run it through "
                            "in-network-namespace, as root or with user namespaces allowed";
    }
    void TearDown() override { std::system("ip route del default 2>/dev/null"); }
};

TEST_F(GioPathMonitorTest, ReportsTheStateAtStartThenEachChangeOnceOnItsOwnThread) {
    Reports reports;
    GioPathMonitor monitor(monitorLabel());
    monitor.start(reports.handler());
    EXPECT_EQ(reports.waitFor(1), std::vector<bool>{false});

    setDefaultRoute(true);
    EXPECT_EQ(reports.waitFor(2), (std::vector<bool>{false, true}));
    setDefaultRoute(false);
    EXPECT_EQ(reports.waitFor(3), (std::vector<bool>{false, true, false}));

    // The monitor also signals without a change; a repeat must not come through.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(reports.values().size(), 3u);
    for (const std::string& name : reports.threads())
        EXPECT_TRUE(name.ends_with("NetMon")) << name;
}

TEST_F(GioPathMonitorTest, NothingIsReportedAfterCancelAndANewMonitorStillHearsChanges) {
    Reports first;
    {
        GioPathMonitor monitor(monitorLabel());
        monitor.start(first.handler());
        ASSERT_EQ(first.waitFor(1), std::vector<bool>{false});
        monitor.cancel();
        setDefaultRoute(true);
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(first.values(), std::vector<bool>{false});
    }

    // The next controller's monitor, as after a share is mounted again.
    Reports second;
    GioPathMonitor monitor(monitorLabel());
    monitor.start(second.handler());
    EXPECT_EQ(second.waitFor(1), std::vector<bool>{true});
    setDefaultRoute(false);
    EXPECT_EQ(second.waitFor(2), (std::vector<bool>{true, false}));
    EXPECT_EQ(first.values(), std::vector<bool>{false});
}

TEST_F(GioPathMonitorTest, CancelReturnsBeforeTheFirstReportAndFromTheHandlerItself) {
    { GioPathMonitor unstarted(monitorLabel()); }
    {
        Reports early;
        GioPathMonitor monitor(monitorLabel());
        monitor.start(early.handler());
        monitor.cancel();
        monitor.cancel();
        EXPECT_LE(early.values().size(), 1u);
    }

    // A handler that cancels its own monitor must not wait for itself.
    Reports reports;
    GioPathMonitor monitor(monitorLabel());
    const auto record = reports.handler();
    monitor.start([&](bool up) {
        monitor.cancel();
        record(up); // after cancel, so the test reads the monitor only once cancel is done
    });
    EXPECT_EQ(reports.waitFor(1), std::vector<bool>{false});
    setDefaultRoute(true);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(reports.values(), std::vector<bool>{false});
}

} // namespace
} // namespace larchwell
