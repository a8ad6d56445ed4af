#pragma once
// Network reachability from GIO's network monitor (netlink, NetworkManager or the desktop
// portal), reported on a thread of the monitor's own with its own GLib main loop.

#include "PathMonitor.h"

#include <memory>
#include <string>
#include <thread>

namespace larchwell {

struct GioPathMonitorState;

class GioPathMonitor final : public PathMonitor {
  public:
    // `label` names the monitor's thread; the kernel keeps its last 15 characters.
    explicit GioPathMonitor(std::string label);
    ~GioPathMonitor() override;
    GioPathMonitor(const GioPathMonitor&) = delete;
    GioPathMonitor& operator=(const GioPathMonitor&) = delete;

    // Called once. The handler first gets the state found at start, then every change, on the
    // monitor's thread. Nothing wakes the thread while the network stays as it is.
    void start(std::function<void(bool satisfied)> handler) override;
    void cancel() override;

  private:
    std::string label_;
    std::shared_ptr<GioPathMonitorState> state_;
    std::thread thread_;
};

} // namespace larchwell
