#include "ShareWatcher.h"

#include "AsciiText.h"
#include "HomeShare.h"
#include "HostMatch.h"

#include <algorithm>
#include <array>

namespace larchwell {

std::optional<std::string> mountedServer(std::string_view name) {
    if (name.starts_with("//")) {
        // "//[user@]server/share": further leading slashes are ignored, and the server ends at
        // the next slash; a port or an escape in it is left as it is.
        std::string_view rest = name.substr(2);
        const size_t start = rest.find_first_not_of('/');
        if (start == std::string_view::npos)
            return std::nullopt;
        rest = rest.substr(start);
        std::string_view server = rest.substr(0, rest.find('/'));
        // The last "@", since a user name may hold one itself.
        if (const size_t at = server.rfind('@'); at != std::string_view::npos)
            server = server.substr(at + 1);
        if (server.empty())
            return std::nullopt;
        return std::string(server);
    }
    if (name.starts_with('/'))
        return std::nullopt; // a local device
    // "server:/export"
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    return std::string(name.substr(0, colon));
}

std::set<std::string> mountedServerHosts(const std::vector<std::string>& mountedFromNames) {
    std::set<std::string> hosts;
    for (const std::string& name : mountedFromNames) {
        if (std::optional<std::string> server = mountedServer(name))
            hosts.insert(HostMatch::canonical(*server));
    }
    return hosts;
}

std::optional<std::string> mountedFromNameOfURI(std::string_view uri) {
    // URI schemes are case-insensitive; GIO writes them in lower case.
    const auto hasScheme = [uri](std::string_view scheme) {
        return uri.size() >= scheme.size() + 3 &&
               equalsIgnoringAsciiCase(scheme, uri.substr(0, scheme.size())) &&
               uri.substr(scheme.size(), 3) == "://";
    };
    constexpr std::array<std::string_view, 2> shareSchemes = {"smb", "afp"};
    for (std::string_view scheme : shareSchemes) {
        // The authority and path stay as they are: the kernel's CIFS name has the same shape.
        if (hasScheme(scheme))
            return std::string(uri.substr(scheme.size() + 1));
    }
    return std::nullopt;
}

ShareWatcher::ShareWatcher(std::unique_ptr<MountTable> table, std::unique_ptr<MountEvents> events)
    : table_(std::move(table)), events_(std::move(events)) {
    events_->start([this] { notify(); });
}

void ShareWatcher::notify() {
    if (onChange)
        onChange();
}

std::set<std::string> ShareWatcher::mountedServerHosts() const {
    return larchwell::mountedServerHosts(table_->mountedFromNames());
}

std::optional<Mount> ShareWatcher::homeShare(std::string_view host, std::string_view user,
                                             std::string_view homeDirectory) const {
    return homeShareMount(table_->mounts(), host, user, homeDirectory);
}

} // namespace larchwell
