#pragma once
// Port: the mounted file systems, read afresh at every call: their mounted-from names
// ("//server/share", "server:/export", "/dev/sda1", "proc"...), or the mounts with where each
// shows in the file system; empty when the table cannot be read.

#include <string>
#include <vector>

namespace larchwell {

// One mount and the folder through which its files are reached.
struct Mount {
    // A kernel mount has its files under its mount point; a share mounted by GVfs under
    // GVfs's FUSE folder, or only by its URI where that folder is missing.
    enum class Kind { kernel, gvfs };
    std::string from;   // the mounted-from name
    std::string folder; // a path, or for a GVfs mount without one its URI
    Kind kind = Kind::kernel;
    bool operator==(const Mount&) const = default;
};

class MountTable {
  public:
    virtual ~MountTable() = default;
    virtual std::vector<std::string> mountedFromNames() = 0;
    // Slower than the names alone; for what the user asks of one share.
    virtual std::vector<Mount> mounts() = 0;
};

} // namespace larchwell
