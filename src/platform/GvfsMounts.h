#pragma once
// The network shares that the desktop's file manager mounts through GVfs (no kernel mount of
// their own), from GIO's volume monitor: their mounted-from names and their comings and goings.

#include "Dispatch.h"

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

    // "//host/share" for every SMB or AFP mount, asked of the monitor afresh.
    std::vector<std::string> mountedFromNames();
    // `handler` runs on the main queue after mounts come or go. Mounts of local file systems
    // are left out: the kernel's table reports them already.
    void start(std::function<void()> handler);

    // Whether Qt's event loop on the main thread iterates GLib's default main context, where
    // the volume monitor delivers its signals. When it does not, a thread of ours iterates it.
    static bool qtLoopIteratesGlib();

  private:
    struct Monitor;

    // Runs `work` in the monitor's context and returns when it is done.
    void inMonitorContext(const std::function<void()>& work);

    std::unique_ptr<Monitor> monitor_;
};

} // namespace larchwell
