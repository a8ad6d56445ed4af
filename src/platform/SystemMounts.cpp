/*
 * Joins two sources of mounts, the kernel's and the file manager's, behind the MountTable and
 * MountEvents interfaces, so that callers deal with one table and one event source.
 */
#include "SystemMounts.h"

#include "KernelMounts.h"

namespace larchwell {

namespace {

// Each query asks both sources afresh and keeps nothing between calls. Kernel entries come first,
// and duplicates are not filtered here.
class SystemMountTable final : public MountTable {
  public:
    explicit SystemMountTable(std::unique_ptr<MountTable> fileManager)
        : fileManager_(std::move(fileManager)) {}
    std::vector<std::string> mountedFromNames() override {
        std::vector<std::string> names = kernel_.mountedFromNames();
        for (std::string& name : fileManager_->mountedFromNames())
            names.push_back(std::move(name));
        return names;
    }
    std::vector<Mount> mounts() override {
        std::vector<Mount> all = kernel_.mounts();
        for (Mount& share : fileManager_->mounts())
            all.push_back(std::move(share));
        return all;
    }

  private:
    KernelMountTable kernel_;
    std::unique_ptr<MountTable> fileManager_;
};

// The two sources report apart; the file manager's leaves out what the kernel reports, so one
// change comes once.
class SystemMountEvents final : public MountEvents {
  public:
    SystemMountEvents(std::shared_ptr<Queue> mainQueue, std::unique_ptr<MountEvents> fileManager)
        : kernel_(std::move(mainQueue)), fileManager_(std::move(fileManager)) {}
    void start(std::function<void()> handler) override {
        // The kernel's source gets a copy and the second source the original; moving first would
        // leave the kernel's with an empty handler.
        kernel_.start(handler);
        fileManager_->start(std::move(handler));
    }

  private:
    KernelMountEvents kernel_;
    std::unique_ptr<MountEvents> fileManager_;
};

} // namespace

// Both pointers in `fileManager` must be set, as they are used without a null check.
SystemMounts makeSystemMounts(std::shared_ptr<Queue> mainQueue, SystemMounts fileManager) {
    return {
        std::make_unique<SystemMountTable>(std::move(fileManager.table)),
        std::make_unique<SystemMountEvents>(std::move(mainQueue), std::move(fileManager.events))};
}

} // namespace larchwell
