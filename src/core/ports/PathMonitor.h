#pragma once
// Port: network reachability. The handler runs on the monitor's own queue, never on the main
// thread.

#include <functional>

namespace larchwell {

class PathMonitor {
  public:
    virtual ~PathMonitor() = default;
    virtual void start(std::function<void(bool satisfied)> handler) = 0;
    // No handler call begins after cancel returns.
    virtual void cancel() = 0;
};

} // namespace larchwell
