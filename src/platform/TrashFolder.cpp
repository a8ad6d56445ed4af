#include "TrashFolder.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace larchwell {

namespace {

// Deeper folders are left alone rather than holding a descriptor for each level.
constexpr int maxDepth = 128;
constexpr std::string_view parts[] = {"files", "info"};

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// A folder below `parent`, only if `name` is a folder there, on the same file system as
// `device`; a link in its place is refused by the kernel (O_NOFOLLOW).
int openFolder(int parent, const char* name, dev_t device) {
    FileDescriptor fd(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return -1;
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_dev != device)
        return -1;
    return fd.release();
}

// The trash folder itself: a real folder of `uid`'s, where `topdir` is.
std::optional<std::pair<int, dev_t>> openTrash(const std::string& topdir, uid_t uid) {
    FileDescriptor top(open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.get() < 0)
        return std::nullopt;
    struct stat topInfo {};
    if (fstat(top.get(), &topInfo) != 0)
        return std::nullopt;
    const std::string name = ".Trash-" + std::to_string(uid);
    FileDescriptor trash(openFolder(top.get(), name.c_str(), topInfo.st_dev));
    struct stat info {};
    if (trash.get() < 0 || fstat(trash.get(), &info) != 0 || info.st_uid != uid)
        return std::nullopt;
    return std::pair{trash.release(), topInfo.st_dev};
}

// Runs `each(directory fd, entry name, its stat)` for the entries of the folder `fd` (taken).
template <typename Each> bool forEntries(int fd, Each each) {
    Directory directory(fdopendir(fd));
    if (!directory) {
        close(fd);
        return false;
    }
    bool all = true;
    const int at = dirfd(directory.get());
    while (const dirent* entry = readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        if (fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            all = false;
            continue;
        }
        if (!each(at, entry->d_name, info))
            all = false;
    }
    return all;
}

struct Count {
    TrashSize size;
    std::chrono::steady_clock::time_point deadline;

    bool outOfTime() {
        if (size.complete && std::chrono::steady_clock::now() > deadline)
            size.complete = false;
        return !size.complete;
    }

    void folder(int fd, dev_t device, int depth) {
        forEntries(fd, [&](int at, const char* name, const struct stat& info) {
            if (outOfTime())
                return false;
            size.bytes += static_cast<std::uint64_t>(info.st_blocks) * 512;
            ++size.entries;
            if (S_ISDIR(info.st_mode) && info.st_dev == device && depth < maxDepth) {
                const int child = openFolder(at, name, device);
                if (child >= 0)
                    folder(child, device, depth + 1);
            }
            return true;
        });
    }
};

struct Removal {
    dev_t device;
    const std::function<void(std::uint64_t)>& told;
    std::uint64_t removed = 0;

    // Empties the folder `fd` (taken); whether all of it went.
    bool folder(int fd, int depth) {
        return forEntries(fd, [&](int at, const char* name, const struct stat& info) {
            if (S_ISDIR(info.st_mode)) {
                // A folder of another file system (a mount inside the trash) is left whole.
                if (info.st_dev != device || depth >= maxDepth)
                    return false;
                const int child = openFolder(at, name, device);
                if (child < 0 || !folder(child, depth + 1))
                    return false;
                if (unlinkat(at, name, AT_REMOVEDIR) != 0)
                    return false;
            } else if (unlinkat(at, name, 0) != 0) {
                // A link goes as a link: what it points to is not touched.
                return false;
            }
            told(++removed);
            return true;
        });
    }
};

} // namespace

TrashSize measureTrashFolder(const std::string& topdir, uid_t uid,
                             std::chrono::steady_clock::time_point deadline) {
    const auto trash = openTrash(topdir, uid);
    if (!trash)
        return {};
    const FileDescriptor trashFd(trash->first);
    Count count{{true, 0, 0, true}, deadline};
    for (std::string_view part : parts) {
        const int fd = openFolder(trashFd.get(), std::string(part).c_str(), trash->second);
        if (fd >= 0)
            count.folder(fd, trash->second, 0);
    }
    return count.size;
}

bool emptyTrashFolder(const std::string& topdir, uid_t uid,
                      const std::function<void(std::uint64_t)>& removed) {
    const auto trash = openTrash(topdir, uid);
    if (!trash)
        return true; // nothing there to empty
    const FileDescriptor trashFd(trash->first);
    Removal removal{trash->second, removed};
    bool all = true;
    for (std::string_view part : parts) {
        const int fd = openFolder(trashFd.get(), std::string(part).c_str(), trash->second);
        if (fd >= 0)
            all = removal.folder(fd, 0) && all;
        else if (errno != ENOENT)
            all = false;
    }
    return all;
}

} // namespace larchwell
