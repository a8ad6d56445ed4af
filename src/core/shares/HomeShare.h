#pragma once
// Which mount is the user's home share on the configured file server, and the folder through
// which its files are reached: what "Examine" opens and where the share's trash lies.

#include "MountTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larchwell {

// The share path of a mounted-from name ("home/alice" of "//server/home/alice", "export/home"
// of "server:/export/home"); none where `mountedServer` finds no server.
std::optional<std::string> mountedSharePath(std::string_view mountedFromName);

// Of the mounts of `host` (canonical), the home share: the one holding `homeDirectory` (a
// network home), else one whose share path names `user` (Samba's [homes] share is named after
// the user), else the first in table order. None when `host` is not mounted.
std::optional<Mount> homeShareMount(const std::vector<Mount>& mounts, std::string_view host,
                                    std::string_view user, std::string_view homeDirectory);

} // namespace larchwell
