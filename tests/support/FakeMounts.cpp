/*
 * Stands in for the system's mount table and its change events, both working on one shared
 * FakeMounts. The test changes the names there, and the handler registered through the event
 * source runs at once, on the caller's thread.
 */
#include "FakeMounts.h"

#include <algorithm>

namespace larchwell::testing {

namespace {

class FakeMountTable final : public MountTable {
  public:
    explicit FakeMountTable(std::shared_ptr<FakeMounts> mounts) : mounts_(std::move(mounts)) {}
    std::vector<std::string> mountedFromNames() override {
        // Counts reads of the names only; mounts() leaves the counter alone.
        ++mounts_->reads;
        return mounts_->names;
    }
    std::vector<Mount> mounts() override { return mounts_->mounts; }

  private:
    std::shared_ptr<FakeMounts> mounts_;
};

// Forgets the handler when it goes, as a real source stops reporting.
class FakeMountEvents final : public MountEvents {
  public:
    explicit FakeMountEvents(std::shared_ptr<FakeMounts> mounts) : mounts_(std::move(mounts)) {}
    ~FakeMountEvents() override { mounts_->handler = nullptr; }
    void start(std::function<void()> handler) override { mounts_->handler = std::move(handler); }

  private:
    std::shared_ptr<FakeMounts> mounts_;
};

} // namespace

void FakeMounts::mount(const std::string& name) {
    // The name goes in before the handler runs, so a handler that reads the table finds it.
    names.push_back(name);
    fire();
}

void FakeMounts::unmount(const std::string& name) {
    const auto found = std::find(names.begin(), names.end(), name);
    // Removes one entry per call, and the handler runs even if none matched.
    if (found != names.end())
        names.erase(found);
    fire();
}

void FakeMounts::fire() const {
    // Empty until start() and again once the event source is destroyed; calling it then would
    // throw.
    if (handler)
        handler();
}

std::unique_ptr<MountTable> fakeMountTable(std::shared_ptr<FakeMounts> mounts) {
    return std::make_unique<FakeMountTable>(std::move(mounts));
}

std::unique_ptr<MountEvents> fakeMountEvents(std::shared_ptr<FakeMounts> mounts) {
    return std::make_unique<FakeMountEvents>(std::move(mounts));
}

} // namespace larchwell::testing
