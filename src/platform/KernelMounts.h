#pragma once
// The kernel's mount table of this process's mount namespace, and its changes.

#include "CoalescedNotice.h"
#include "ShareWatcher.h"

#include <cstdint>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace larchwell {

// The source field of every mount of this process's namespace: from the kernel's list of
// mounts where it has one (Linux 6.12), otherwise from /proc/self/mounts. With
// LARCHWELL_MOUNT_TABLE=proc in the environment the table is read from /proc/self/mounts on any
// kernel, so that the tests run that path where the kernel lists mounts.
class KernelMountTable final : public MountTable {
  public:
    KernelMountTable();
    std::vector<std::string> mountedFromNames() override;
    // From /proc/self/mounts, which has the mount points as this process sees them.
    std::vector<Mount> mounts() override;

  private:
    std::optional<std::vector<std::string>> listedNames();
    std::optional<std::string> sourceOf(std::uint64_t mountId);
    std::vector<std::string> tableNames();

    bool listing_; // until the kernel turns out not to list mounts
    std::unordered_map<std::uint64_t, std::string> sources_; // by mount id
    std::vector<std::uint64_t> ids_;
    std::vector<char> buffer_;
};

// A thread of its own waits in poll() on /proc/self/mountinfo, which the kernel marks at every
// mount and unmount; nothing wakes it otherwise. Changes that come while a notice is still
// queued for the main thread are covered by that notice.
class KernelMountEvents final : public MountEvents {
  public:
    explicit KernelMountEvents(std::shared_ptr<Queue> mainQueue);
    ~KernelMountEvents() override;
    KernelMountEvents(const KernelMountEvents&) = delete;
    KernelMountEvents& operator=(const KernelMountEvents&) = delete;

    // Without /proc/self/mountinfo no event ever comes.
    void start(std::function<void()> handler) override;

  private:
    CoalescedNotice notice_;
    int mountInfo_ = -1;
    int wake_ = -1; // an eventfd that ends the thread
    std::thread thread_;
};

} // namespace larchwell
