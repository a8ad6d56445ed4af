// The share watcher over the system's mount sources, in a mount namespace of the test's own
// (see in-mount-namespace). A tmpfs mounted from "//files.example.org/home" is a share of that
// server as far as the watcher can tell: only the mounted-from name counts. GIO's volume monitor
// reports a ramfs under the home directory as well (it hides a tmpfs), so that one shows that a
// mount both sources see still comes once.

#include "EventLoop.h"
#include "GvfsMounts.h"
#include "QtMainQueue.h"
#include "ShareWatcher.h"
#include "SystemMounts.h"
#include "TemporaryDirectory.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace larchwell {
namespace {

using namespace std::chrono_literals;

constexpr const char* server = "files.example.org";

using testing::runEventsFor;
using testing::waitUntil;

TEST(GvfsMounts, QtsLoopIteratesGlibUnlessToldNotTo) {
    EXPECT_EQ(GvfsMounts::qtLoopIteratesGlib(), qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        << "without it GIO's signals would reach the main thread only through a loop of ours";
}

class ShareWatcherMountTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Never mount in the machine's own table.
        if (!std::getenv("LARCHWELL_PRIVATE_MOUNTS")) {
            const char* reason = std::getenv("LARCHWELL_NO_MOUNTNS");
            GTEST_SKIP() << "no private mount namespace: "
                         << (reason ? reason : "run the test through in-mount-namespace");
        }
    }
    void TearDown() override {
        if (mounted)
            unmount();
    }

    std::unique_ptr<ShareWatcher> makeWatcher() {
        SystemMounts mounts = makeSystemMounts(queue);
        return std::make_unique<ShareWatcher>(std::move(mounts.table), std::move(mounts.events));
    }
    // The notifications are counted only on the main thread.
    std::function<void()> counter() {
        return [this] {
            if (std::this_thread::get_id() == mainThread)
                ++changes;
        };
    }
    void mount(const std::string& type = "tmpfs -o size=1m") {
        const std::string command =
            "mount -t " + type + " //" + server + "/home '" + mountPoint.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        mounted = true;
    }
    void unmount() {
        ASSERT_EQ(std::system(("umount '" + mountPoint.string() + "'").c_str()), 0);
        mounted = false;
    }

    std::shared_ptr<QtMainQueue> queue = std::make_shared<QtMainQueue>();
    testing::TemporaryDirectory directory;
    std::filesystem::path mountPoint = directory.path();
    bool mounted = false;
    const std::thread::id mainThread = std::this_thread::get_id();
    int changes = 0;
};

TEST_F(ShareWatcherMountTest, SeesAShareComeAndGoWithOneNotificationEachOnTheMainThread) {
    const auto watcher = makeWatcher();
    watcher->onChange = counter();
    ASSERT_FALSE(watcher->mountedServerHosts().contains(server));

    mount();
    ASSERT_TRUE(waitUntil([&] { return changes >= 1; }, 20)) << "no notification of the mount";
    EXPECT_TRUE(watcher->mountedServerHosts().contains(server));
    runEventsFor(1000);
    EXPECT_EQ(changes, 1) << "one mount, one notification";

    unmount();
    ASSERT_TRUE(waitUntil([&] { return changes >= 2; }, 20)) << "no notification of the unmount";
    EXPECT_FALSE(watcher->mountedServerHosts().contains(server));
    runEventsFor(1000);
    EXPECT_EQ(changes, 2) << "one unmount, one notification";
}

TEST_F(ShareWatcherMountTest, AMountThatTheVolumeMonitorShowsToo) {
    mountPoint = std::filesystem::path(std::getenv("HOME")) / "share";
    std::filesystem::create_directory(mountPoint);
    const auto watcher = makeWatcher();
    watcher->onChange = counter();

    mount("ramfs");
    ASSERT_TRUE(waitUntil([&] { return changes >= 1; }, 20)) << "no notification of the mount";
    EXPECT_TRUE(watcher->mountedServerHosts().contains(server));
    runEventsFor(1000);
    EXPECT_EQ(changes, 1) << "the kernel's table reports it; the volume monitor leaves it";

    unmount();
    ASSERT_TRUE(waitUntil([&] { return changes >= 2; }, 20)) << "no notification of the unmount";
    runEventsFor(1000);
    EXPECT_EQ(changes, 2);
}

TEST_F(ShareWatcherMountTest, AMountBeforeTheActionIsSetIsDroppedNotKept) {
    const auto watcher = makeWatcher();
    mount();
    runEventsFor(1000);
    watcher->onChange = counter();
    runEventsFor(500);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(watcher->mountedServerHosts().contains(server));

    unmount();
    EXPECT_TRUE(waitUntil([&] { return changes == 1; }, 20)) << "listening all along";
}

TEST_F(ShareWatcherMountTest, ANotificationStillQueuedWhenTheWatcherGoesIsDropped) {
    auto watcher = makeWatcher();
    watcher->onChange = counter();
    mount();
    // Without running the main loop: the notification waits in its queue.
    std::this_thread::sleep_for(500ms);
    watcher.reset();
    runEventsFor(500);
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace larchwell

int main(int argc, char** argv) {
    // GIO's volume monitor shows mounts under the home directory: one of the test's own keeps
    // the user's out of it. Set before anything asks GLib for it, since GLib keeps the first.
    const larchwell::testing::TemporaryDirectory home;
    setenv("HOME", home.path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
