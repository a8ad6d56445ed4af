#pragma once
// The network shares that the desktop's file manager mounts through GVfs (no kernel mount of
// their own), from GVfs's volume monitor: their mounted-from names and their comings and goings.

#include "MountTable.h"
#include "Queue.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace larchwell {

class GvfsMounts {
  public:
    // Made, used and destroyed on the main thread, after the application object.
    explicit GvfsMounts(std::shared_ptr<Queue> mainQueue);
    ~GvfsMounts();
    GvfsMounts(const GvfsMounts&) = delete;
    GvfsMounts& operator=(const GvfsMounts&) = delete;

    // "//host/share" for every SMB or AFP mount, as the monitor last listed them: none until
    // it is open, which takes a moment after construction.
    std::vector<std::string> mountedFromNames();
    // The same mounts with their folders: GVfs's FUSE path of each, or its URI without one.
    std::vector<Mount> mounts();
    // `handler` runs on the main queue after mounts come or go, and once the monitor is open
    // if it found any. Mounts of local file systems are left out: the kernel's table reports
    // them already.
    void start(std::function<void()> handler);

  private:
    struct Monitor;

    std::unique_ptr<Monitor> monitor_;
};

} // namespace larchwell
