#include "HomeShare.h"

#include "AsciiText.h"
#include "HostMatch.h"
#include "ShareWatcher.h"

#include <algorithm>

namespace larchwell {

namespace {

bool holds(const Mount& mount, std::string_view path) {
    if (mount.kind != Mount::Kind::kernel && !mount.folder.starts_with('/'))
        return false; // a URI holds no local path
    std::string_view folder = mount.folder;
    while (folder.size() > 1 && folder.ends_with('/'))
        folder.remove_suffix(1);
    if (!path.starts_with(folder))
        return false;
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

bool namesUser(std::string_view sharePath, std::string_view user) {
    if (user.empty())
        return false;
    for (std::size_t start = 0; start <= sharePath.size();) {
        std::size_t end = sharePath.find('/', start);
        if (end == std::string_view::npos)
            end = sharePath.size();
        // Share names are case-insensitive on SMB servers.
        if (equalsIgnoringAsciiCase(sharePath.substr(start, end - start), user))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

std::optional<std::string> mountedSharePath(std::string_view name) {
    if (!mountedServer(name))
        return std::nullopt;
    std::string_view rest;
    if (name.starts_with("//")) {
        rest = name.substr(2);
        rest.remove_prefix(std::min(rest.find_first_not_of('/'), rest.size()));
        const std::size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    } else {
        rest = name.substr(name.find(':') + 1);
    }
    rest.remove_prefix(std::min(rest.find_first_not_of('/'), rest.size()));
    while (rest.ends_with('/'))
        rest.remove_suffix(1);
    return std::string(rest);
}

std::optional<Mount> homeShareMount(const std::vector<Mount>& mounts, std::string_view host,
                                    std::string_view user, std::string_view homeDirectory) {
    std::vector<const Mount*> ofHost;
    for (const Mount& mount : mounts) {
        const std::optional<std::string> server = mountedServer(mount.from);
        if (server && HostMatch::canonical(*server) == host)
            ofHost.push_back(&mount);
    }
    if (ofHost.empty())
        return std::nullopt;
    // The innermost mount that holds the home directory is the one its files are on.
    const Mount* holder = nullptr;
    for (const Mount* mount : ofHost)
        if (!homeDirectory.empty() && holds(*mount, homeDirectory) &&
            (!holder || mount->folder.size() > holder->folder.size()))
            holder = mount;
    if (holder)
        return *holder;
    for (const Mount* mount : ofHost)
        if (namesUser(mountedSharePath(mount->from).value_or(""), user))
            return *mount;
    return *ofHost.front();
}

} // namespace larchwell
