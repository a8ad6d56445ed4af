/*
 * Looks at, reads and replaces files by path with direct system calls. The two lookups classify a
 * path through the same stateOf, from what stat or lstat reports. Reading opens first and checks
 * the type on the descriptor, so the file checked is the file read even when the path is swapped
 * in between. Replacing fills a temporary file, and only one that was completely written, synced
 * and closed is renamed over the target.
 */
#include "RegularFile.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larchwell {
namespace {

// O_NOFOLLOW refuses a link only as the last part of the path; links among the parent directories
// are still followed.
int linkFlag(Links links) {
    return links == Links::refuse ? O_NOFOLLOW : 0;
}

bool isRegular(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than offered, so each round drops what was taken and offers
        // the rest.
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// What stat() or lstat() found, by its result: neither opens the file, so no FIFO waits for a
// writer and no device is touched.
FileState stateOf(int found, const struct stat& status) {
    // errno must still be that of the stat call. Only ENOENT counts as absent; a directory that
    // may not be searched, for example, gives other.
    if (found != 0)
        return errno == ENOENT ? FileState::absent : FileState::other;
    return S_ISREG(status.st_mode) ? FileState::regular : FileState::other;
}

} // namespace

FileState fileState(const std::filesystem::path& path, Links links) {
    struct stat status {};
    const int found =
        links == Links::refuse ? lstat(path.c_str(), &status) : stat(path.c_str(), &status);
    return stateOf(found, status);
}

FileVersion fileVersion(const std::filesystem::path& path) {
    struct stat status {};
    if (const FileState state = stateOf(stat(path.c_str(), &status), status);
        state != FileState::regular)
        return {state};
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    return {FileState::regular,
            static_cast<std::uint64_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size),
            nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes,
                                           Links links) {
    // Non-blocking, so a FIFO put in the file's place opens at once and is then turned away.
    const FileDescriptor fd(
        open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | linkFlag(links)));
    if (fd.get() < 0 || !isRegular(fd.get()))
        return std::nullopt;
    std::string bytes;
    char chunk[64 * 1024];
    // A longer file is cut at maxBytes without an error, so a result of exactly that size may be
    // incomplete.
    while (bytes.size() < maxBytes) {
        const ssize_t got = read(fd.get(), chunk, std::min(sizeof chunk, maxBytes - bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

bool replaceFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
    // The temporary file lies in the target's directory because rename cannot cross file systems.
    // mkostemp overwrites the X's in place, so the string then holds the real name.
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written =
        fchmod(fd, static_cast<mode_t>(mode)) == 0 && writeAll(fd, bytes) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    // rename() replaces a symbolic link at `path` itself, never the file it names.
    if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

} // namespace larchwell
