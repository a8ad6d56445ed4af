#pragma once
// The user's trash folder on a share, $topdir/.Trash-$UID (the freedesktop trash layout),
// sized and emptied without ever leaving it: every step opens relative to the folder above
// it, follows no symbolic link and crosses into no other mount.

#include "ShareTrash.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace larchwell {

// What files/ and info/ of `topdir`'s trash of `uid` hold, counted until `deadline`. A trash
// folder that is a link, is not a folder or belongs to someone else does not exist.
TrashSize measureTrashFolder(const std::string& topdir, uid_t uid,
                             std::chrono::steady_clock::time_point deadline);

// Deletes what files/ and info/ of that trash hold; the two folders stay. `removed` is told
// the count so far after each entry. Whether everything went.
bool emptyTrashFolder(const std::string& topdir, uid_t uid,
                      const std::function<void(std::uint64_t)>& removed);

} // namespace larchwell
