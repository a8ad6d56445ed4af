#pragma once
// Port: the mounted-from names of all mounted file systems ("//server/share", "server:/export",
// "/dev/sda1", "proc"...), read afresh at every call; empty when the table cannot be read.

#include <string>
#include <vector>

namespace larchwell {

class MountTable {
  public:
    virtual ~MountTable() = default;
    virtual std::vector<std::string> mountedFromNames() = 0;
};

} // namespace larchwell
