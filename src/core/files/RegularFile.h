#pragma once
// Files that other programs may have put in place (settings, managed settings, the autostart
// entry, the texts): looked at and read without ever blocking on a FIFO or a device, and read
// only when they are regular files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace larchwell {

enum class FileState {
    absent,  // nothing at the path
    regular, // a regular file, readable or not
    other,   // a FIFO, socket, device or directory; with Links::refuse also a symbolic link
};

enum class Links { follow, refuse };

// What is at `path`, learned without opening it for reading.
FileState fileState(const std::filesystem::path& path, Links links = Links::follow);

// Which file is at a path and in which version, learned without opening it (links followed):
// another file there, or a write, resize, rename over it or change of its mode, gives another
// version. What was read of a file holds as long as its version stays the same.
struct FileVersion {
    FileState state = FileState::absent;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileVersion&) const = default;
};
FileVersion fileVersion(const std::filesystem::path& path);

// The bytes of the regular file at `path`, at most `maxBytes` of them; none when there is
// none, it cannot be read, or it is no regular file.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes,
                                           Links links = Links::follow);

// Replaces the file at `path` with `bytes` in one step (a file beside it, renamed over it), so a
// reader sees the old or the new file whole; a symbolic link at `path` is replaced, never
// followed. False when it could not be written.
bool replaceFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode);

} // namespace larchwell
