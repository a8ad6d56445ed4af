/*
 * Fills one constant table with a maker per port, each building a new adapter on every call and
 * returning it as the port's type. The mounts differ in shape: their two ports are thin forwarders
 * to one shared GvfsMounts, and fileManagerMounts builds all three together.
 */
#include "AdapterFactories.h"

#include "CurlHttpSession.h"
#include "GioDesktopPrograms.h"
#include "GioPathMonitor.h"
#include "GvfsMounts.h"
#include "OpenSslSecretCodec.h"
#include "PslPublicSuffixList.h"
#include "SecretServiceStore.h"
#include "SqliteHistoryStore.h"

namespace larchwell {

namespace {

class GvfsMountTable final : public MountTable {
  public:
    explicit GvfsMountTable(std::shared_ptr<GvfsMounts> gvfs) : gvfs_(std::move(gvfs)) {}
    std::vector<std::string> mountedFromNames() override { return gvfs_->mountedFromNames(); }
    std::vector<Mount> mounts() override { return gvfs_->mounts(); }

  private:
    std::shared_ptr<GvfsMounts> gvfs_;
};

class GvfsMountEvents final : public MountEvents {
  public:
    explicit GvfsMountEvents(std::shared_ptr<GvfsMounts> gvfs) : gvfs_(std::move(gvfs)) {}
    void start(std::function<void()> handler) override { gvfs_->start(std::move(handler)); }

  private:
    std::shared_ptr<GvfsMounts> gvfs_;
};

// Both halves hold the same GvfsMounts, so the handler started through one belongs to the object
// whose mounts the other lists, and that object lives until the last half is gone.
SystemMounts fileManagerMounts(std::shared_ptr<Queue> mainQueue) {
    auto gvfs = std::make_shared<GvfsMounts>(std::move(mainQueue));
    return {std::make_unique<GvfsMountTable>(gvfs), std::make_unique<GvfsMountEvents>(gvfs)};
}

} // namespace

const AdapterFactories& adapterFactories() {
    // Entries are matched by position, so they must follow the field order of AdapterFactories.
    // The lambdas capture nothing, which lets them become plain function pointers, and the
    // conversions to the port's pointer type give them the exact return type the fields need.
    static constexpr AdapterFactories factories{
        adapterFactoriesVersion,
        [] { return std::shared_ptr<HttpSession>(std::make_shared<CurlHttpSession>()); },
        [] { return std::shared_ptr<SecureItemStore>(std::make_shared<SecretServiceStore>()); },
        [] {
            return std::shared_ptr<HistoryStore>(
                std::make_shared<SqliteHistoryStore>(SqliteHistoryStore::defaultPath()));
        },
        [](std::string label) {
            return std::unique_ptr<PathMonitor>(std::make_unique<GioPathMonitor>(std::move(label)));
        },
        [] { return std::shared_ptr<DesktopPrograms>(std::make_shared<GioDesktopPrograms>()); },
        fileManagerMounts,
        [] { return std::shared_ptr<const SecretCodec>(std::make_shared<OpenSslSecretCodec>()); },
        [] {
            return std::shared_ptr<const PublicSuffixList>(std::make_shared<PslPublicSuffixList>());
        },
    };
    return factories;
}

} // namespace larchwell
