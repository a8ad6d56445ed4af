// The share watcher over the system's mount sources, in a mount namespace of the test's own
// (see in-mount-namespace). A tmpfs mounted from "//files.example.org/home" is a share of that
// server as far as the watcher can tell: only the mounted-from name counts. Where GVfs's module
// is missing, GIO's own volume monitor stands in, and it reports a ramfs under the home
// directory as well (it hides a tmpfs), so that one shows that a mount both sources see still
// comes once. GVfs's own monitor is tried with a real GVfs daemon and its test backend.

#include "AdapterFactories.h"
#include "EventLoop.h"
#include "GvfsMounts.h"
#include "KernelMounts.h"
#include "QtMainQueue.h"
#include "ShareWatcher.h"
#include "SystemMounts.h"
#include "TemporaryDirectory.h"

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

namespace larchwell {
namespace {

using namespace std::chrono_literals;

constexpr const char* server = "files.example.org";

using testing::runEventsFor;
using testing::waitUntil;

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
        SystemMounts mounts = makeSystemMounts(queue, adapterFactories().fileManagerMounts(queue));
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

TEST_F(ShareWatcherMountTest, TheKernelsTableGivesNamesAsMountedEscapesUndone) {
    const std::string name = std::string("//") + server + "/my home\\dir";
    ASSERT_EQ(
        std::system(
            ("mount -t tmpfs -o size=1m '" + name + "' '" + mountPoint.string() + "'").c_str()),
        0);
    mounted = true;
    const std::vector<std::string> names = KernelMountTable().mountedFromNames();
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    std::ifstream table("/proc/self/mounts");
    const auto lines = std::count(std::istreambuf_iterator<char>(table), {}, '\n');
    EXPECT_EQ(static_cast<long>(names.size()), lines) << "one name for each entry";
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

// GVfs's daemon (started by main) mounts its test backend on demand.
class GvfsMountsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("GIO_MODULE_DIR"))
            GTEST_SKIP() << "GIO runs without GVfs's module here";
    }
    void TearDown() override {
        [[maybe_unused]] const int status =
            std::system("gio mount --unmount localtest:/// 2>/dev/null");
    }
    static void mountTestBackend(bool mount) {
        ASSERT_EQ(
            std::system(mount ? "gio mount localtest:///" : "gio mount --unmount localtest:///"),
            0);
    }

    std::shared_ptr<QtMainQueue> queue = std::make_shared<QtMainQueue>();
    int changes = 0;
};

TEST_F(GvfsMountsTest, AMountFromBeforeTheMonitorOpenedAndThoseAfterAreReported) {
    mountTestBackend(true);
    GvfsMounts gvfs(queue);
    gvfs.start([this] { ++changes; });
    ASSERT_TRUE(waitUntil([&] { return changes >= 1; }, 20)) << "the mount from before was missed";
    EXPECT_TRUE(gvfs.mountedFromNames().empty()) << "a GVfs mount, but no SMB share";

    mountTestBackend(false);
    ASSERT_TRUE(waitUntil([&] { return changes >= 2; }, 20)) << "no notification of the unmount";
    mountTestBackend(true);
    ASSERT_TRUE(waitUntil([&] { return changes >= 3; }, 20)) << "no notification of the mount";
}

TEST_F(GvfsMountsTest, NothingMountedNothingReported) {
    GvfsMounts gvfs(queue);
    gvfs.start([this] { ++changes; });
    runEventsFor(1000);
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
    // GVfs's daemon, as a desktop session runs it, before GIO first looks for it: GIO keeps what
    // it found for the life of the process.
    QProcess gvfs;
    if (!std::getenv("GIO_MODULE_DIR")) {
        gvfs.start("/usr/libexec/gvfsd", {"--no-fuse"});
        if (!gvfs.waitForStarted() ||
            std::system("gdbus wait --session --timeout 20 org.gtk.vfs.Daemon") != 0) {
            std::fprintf(stderr, "GVfs's daemon did not come up on the session bus\n");
            return 1;
        }
    }
    const int status = RUN_ALL_TESTS();
    gvfs.terminate();
    gvfs.waitForFinished();
    return status;
}
