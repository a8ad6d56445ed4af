#pragma once
// Port: the user's trash folder on a kernel-mounted share ($topdir/.Trash-$UID): how much it
// holds, and emptying it. The work runs on a thread of its own; results come on the main
// thread.

#include <cstdint>
#include <functional>
#include <string>

namespace larchwell {

struct TrashSize {
    bool exists = false;
    std::uint64_t bytes = 0;   // allocated, as the quota counts them
    std::uint64_t entries = 0; // files, folders and links under files/ and info/
    bool complete = true;      // false: the time limit cut the count short
    bool operator==(const TrashSize&) const = default;
};

class ShareTrash {
  public:
    virtual ~ShareTrash() = default;
    // Sizes the trash of the share mounted at `topdir`, within a time limit.
    virtual void measure(const std::string& topdir, std::function<void(TrashSize)> done) = 0;
    // Deletes what files/ and info/ of that trash hold, and nothing else; `progress` now and
    // then with the entries removed so far, `done` at the end with whether all went.
    virtual void empty(const std::string& topdir, std::function<void(std::uint64_t)> progress,
                       std::function<void(bool)> done) = 0;
};

} // namespace larchwell
