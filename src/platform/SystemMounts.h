#pragma once
// The mounts a Linux desktop user has: the kernel's table (CIFS, NFS and every local file
// system) together with the shares the file manager mounts through GVfs.

#include "Queue.h"
#include "ShareWatcher.h"

#include <memory>

namespace larchwell {

struct SystemMounts {
    std::unique_ptr<MountTable> table;
    std::unique_ptr<MountEvents> events;
};

// On the main thread, after the application object; `mainQueue` runs on that thread. The
// kernel's mounts joined with `fileManager`'s, which leaves out what the kernel reports.
SystemMounts makeSystemMounts(std::shared_ptr<Queue> mainQueue, SystemMounts fileManager);

} // namespace larchwell
