#pragma once
// Which file servers are mounted right now, and a signal whenever a volume is mounted or
// unmounted: the two things the application shell needs to show itself only while a share of
// the configured server is mounted.

#include "MountEvents.h"
#include "MountTable.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace larchwell {

// The server part of one mounted-from name, as written there (not canonical); none for a
// local device, a pseudo file system or an automounter map.
std::optional<std::string> mountedServer(std::string_view mountedFromName);

// The canonical hosts of the servers among `mountedFromNames`.
std::set<std::string> mountedServerHosts(const std::vector<std::string>& mountedFromNames);

// The mounted-from name of a network share that a mount source names by URI (the desktop's
// GVfs): "smb://host/share" and "afp://host/share" become "//host/share"; none for any other URI.
std::optional<std::string> mountedFromNameOfURI(std::string_view uri);

class ShareWatcher {
  public:
    // Starts listening at once; events are dropped until `onChange` is set.
    ShareWatcher(std::unique_ptr<MountTable> table, std::unique_ptr<MountEvents> events);
    ShareWatcher(const ShareWatcher&) = delete;
    ShareWatcher& operator=(const ShareWatcher&) = delete;

    // Called on the main thread after every mount or unmount event; absent until the owner sets it.
    std::function<void()> onChange;

    // The target of the mount events.
    void notify();

    // Reads the mount table afresh.
    std::set<std::string> mountedServerHosts() const;
    // The home share of `host` (canonical) as mounted now (see homeShareMount).
    std::optional<Mount> homeShare(std::string_view host, std::string_view user,
                                   std::string_view homeDirectory) const;

  private:
    std::unique_ptr<MountTable> table_;
    // Last, so it goes first: no event reaches a half-destroyed watcher.
    std::unique_ptr<MountEvents> events_;
};

} // namespace larchwell
