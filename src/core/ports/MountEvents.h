#pragma once
// Port: "something was mounted or unmounted". Once started, `handler` runs on the main thread
// after each change (a burst may come as one call); never after the source is destroyed.

#include <functional>

namespace larchwell {

class MountEvents {
  public:
    virtual ~MountEvents() = default;
    // Called once.
    virtual void start(std::function<void()> handler) = 0;
};

} // namespace larchwell
