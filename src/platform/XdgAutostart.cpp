#include "XdgAutostart.h"

#include "BuildConfig.h"
#include "QtUserDefaults.h"
#include "RegularFile.h"

#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace larchwell {
namespace {

// Far more than any desktop entry; a larger file is not one to act on.
constexpr std::size_t maxEntryBytes = 256 * 1024;
// Marks the override the program wrote, the only one it may remove.
constexpr std::string_view writtenKey = "X-Larchwell-Written";

std::string entryName() {
    return std::string(applicationIdentifier()) + ".desktop";
}

std::string_view trimmedBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Calls `visit(key, value, line)` for every key line of the [Desktop Entry] group; `line` is
// where the line lies in `bytes`. The format allows blanks around the '='.
template <typename Visit> void eachKey(std::string_view bytes, Visit&& visit) {
    bool inEntry = false;
    for (std::size_t begin = 0; begin < bytes.size();) {
        const std::size_t newline = bytes.find('\n', begin);
        const std::size_t end = newline == std::string_view::npos ? bytes.size() : newline;
        const std::string_view line = bytes.substr(begin, end - begin);
        const std::string_view content = trimmedBlanks(line);
        if (!content.empty() && content.front() == '[') {
            inEntry = content == "[Desktop Entry]";
        } else if (const auto equals = content.find('=');
                   inEntry && equals != std::string_view::npos) {
            visit(trimmedBlanks(content.substr(0, equals)),
                  trimmedBlanks(content.substr(equals + 1)), begin, end);
        }
        begin = end + 1;
    }
}

// Whether the entry says not to start it (the XDG autostart specification's Hidden, or GNOME's
// own switch).
bool hides(std::string_view bytes) {
    bool hidden = false;
    eachKey(bytes, [&](std::string_view key, std::string_view value, std::size_t, std::size_t) {
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            hidden = true;
    });
    return hidden;
}

bool writtenByUs(std::string_view bytes) {
    bool ours = false;
    eachKey(bytes, [&](std::string_view key, std::string_view value, std::size_t, std::size_t) {
        ours = ours || (key == writtenKey && value == "true");
    });
    return ours;
}

// The entry with its Hidden keys set to `hidden`, one added after the group's header where it
// has none; every other byte as it was.
std::string withHidden(std::string_view bytes, bool hidden) {
    const std::string line = std::string("Hidden=") + (hidden ? "true" : "false");
    std::string result;
    std::size_t copied = 0;
    bool found = false;
    eachKey(bytes, [&](std::string_view key, std::string_view, std::size_t begin, std::size_t end) {
        if (key != "Hidden")
            return;
        result.append(bytes.substr(copied, begin - copied)).append(line);
        copied = end;
        found = true;
    });
    result.append(bytes.substr(copied));
    if (found)
        return result;
    const std::size_t header = result.find("[Desktop Entry]");
    if (header == std::string::npos)
        return "[Desktop Entry]\n" + line + "\n" + result;
    const std::size_t afterHeader = result.find('\n', header);
    if (afterHeader == std::string::npos)
        return result + "\n" + line + "\n";
    return result.insert(afterHeader + 1, line + "\n");
}

// The entry's text; none when there is none or it is no regular file.
std::optional<std::string> entryText(const std::filesystem::path& path) {
    return readRegularFile(path, maxEntryBytes);
}

} // namespace

XdgAutostart::XdgAutostart()
    : XdgAutostart(QtUserDefaults::defaultFilePath().parent_path() / "autostart",
                   QtUserDefaults::systemDirectories()) {}

XdgAutostart::XdgAutostart(std::filesystem::path userDirectory,
                           std::vector<std::filesystem::path> systemDirectories)
    : userDirectory_(std::move(userDirectory)), systemDirectories_(std::move(systemDirectories)) {
    // The system folders come in without "autostart", while the user's folder already ends in it.
    for (auto& directory : systemDirectories_)
        directory /= "autostart";
}

std::filesystem::path XdgAutostart::userEntry() const {
    return userDirectory_ / entryName();
}

bool XdgAutostart::available() const {
    // The first folder that holds the entry is the one the session reads.
    for (const auto& directory : systemDirectories_) {
        if (const auto entry = entryText(directory / entryName()))
            return !hides(*entry);
    }
    return false;
}

bool XdgAutostart::enabled() const {
    const auto override = entryText(userEntry());
    return available() && !(override && hides(*override));
}

bool XdgAutostart::setEnabled(bool on) const {
    const std::filesystem::path path = userEntry();
    switch (fileState(path, Links::refuse)) {
    case FileState::other:
        // A link, or no file: whatever it names is not the program's to write.
        return false;
    case FileState::absent: {
        if (on)
            return true;
        std::error_code error;
        std::filesystem::create_directories(userDirectory_, error);
        const std::string entry =
            "[Desktop Entry]\nType=Application\nName=Larchwell\nHidden=true\n" +
            std::string(writtenKey) + "=true\n";
        return !error && replaceFile(path, entry, 0644);
    }
    case FileState::regular:
        break;
    }
    const auto entry = readRegularFile(path, maxEntryBytes, Links::refuse);
    struct stat status {};
    if (!entry || lstat(path.c_str(), &status) != 0)
        return false;
    if (on && !hides(*entry))
        return true;
    if (on && writtenByUs(*entry))
        return unlink(path.c_str()) == 0;
    // The user's own entry: only its Hidden key is the program's to change.
    const std::string changed = withHidden(*entry, !on);
    return replaceFile(path, changed, status.st_mode & 07777) && hides(changed) != on;
}

} // namespace larchwell
