#include "SystemMounts.h"

#include "GvfsMounts.h"
#include "KernelMounts.h"

namespace larchwell {

namespace {

class SystemMountTable final : public MountTable {
  public:
    explicit SystemMountTable(std::shared_ptr<GvfsMounts> gvfs) : gvfs_(std::move(gvfs)) {}
    std::vector<std::string> mountedFromNames() override {
        std::vector<std::string> names = kernel_.mountedFromNames();
        for (std::string& name : gvfs_->mountedFromNames())
            names.push_back(std::move(name));
        return names;
    }
    std::vector<Mount> mounts() override {
        std::vector<Mount> all = kernel_.mounts();
        for (Mount& share : gvfs_->mounts())
            all.push_back(std::move(share));
        return all;
    }

  private:
    KernelMountTable kernel_;
    std::shared_ptr<GvfsMounts> gvfs_;
};

// The two sources report apart; GVfs leaves out what the kernel reports, so one change comes
// once.
class SystemMountEvents final : public MountEvents {
  public:
    SystemMountEvents(std::shared_ptr<Queue> mainQueue, std::shared_ptr<GvfsMounts> gvfs)
        : kernel_(std::move(mainQueue)), gvfs_(std::move(gvfs)) {}
    void start(std::function<void()> handler) override {
        kernel_.start(handler);
        gvfs_->start(std::move(handler));
    }

  private:
    KernelMountEvents kernel_;
    std::shared_ptr<GvfsMounts> gvfs_;
};

} // namespace

SystemMounts makeSystemMounts(std::shared_ptr<Queue> mainQueue) {
    auto gvfs = std::make_shared<GvfsMounts>(mainQueue);
    return {std::make_unique<SystemMountTable>(gvfs),
            std::make_unique<SystemMountEvents>(std::move(mainQueue), gvfs)};
}

} // namespace larchwell
