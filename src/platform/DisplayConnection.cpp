#include "DisplayConnection.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <vector>
#include <xcb/xcb.h>

namespace larchwell {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> platformsTried(std::string names) {
    // Unset, Qt tries Wayland, then X11; only X11 in an X11 session.
    if (names.empty())
        names = environment("XDG_SESSION_TYPE") == "x11" ? "xcb" : "wayland;xcb";
    std::vector<std::string> platforms;
    std::string_view rest = names;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        // Without a further ';' end is npos, and substr takes all that is left. "wayland;xcb:opt"
        // yields "wayland" and "xcb"; empty entries are dropped.
        std::string_view name = rest.substr(0, end);
        // Options follow the name after a colon (xcb:..., offscreen:...).
        name = name.substr(0, name.find(':'));
        if (!name.empty())
            platforms.emplace_back(name);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return platforms;
}

bool x11Answers(const std::string& display) {
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    // xcb_connect returns a connection object even when it fails, so the error must be asked for,
    // and the object is released either way.
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// What libwayland's wl_display_connect(NULL) finds, without the library (which an X11 session
// never needs) and without taking the compositor's descriptor from the environment: the
// descriptor in WAYLAND_SOCKET, when it names one, counts as is; otherwise the socket that
// WAYLAND_DISPLAY names (a path, or a name in XDG_RUNTIME_DIR) must take a connection.
bool waylandAnswers() {
    if (const char* socket = std::getenv("WAYLAND_SOCKET")) {
        errno = 0;
        char* end = nullptr;
        const long fd = std::strtol(socket, &end, 10);
        if (errno != 0 || end == socket || *end != '\0' || fd < INT_MIN || fd > INT_MAX)
            return false;
        return fcntl(int(fd), F_GETFD) != -1 || errno != EBADF;
    }
    const char* display = std::getenv("WAYLAND_DISPLAY");
    std::string name = display ? display : "wayland-0";
    if (!name.starts_with('/')) {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (!runtime.starts_with('/'))
            return false;
        name = runtime + '/' + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= sizeof address.sun_path)
        return false;
    name.copy(address.sun_path, name.size());
    const FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return fd.get() >= 0 &&
           connect(fd.get(), reinterpret_cast<const sockaddr*>(&address),
                   socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + 1)) == 0;
}

} // namespace

DisplayCheck checkDisplay(const std::string& platform, const std::string& x11Display) {
    DisplayCheck check;
    const std::string names = platform.empty() ? environment("QT_QPA_PLATFORM") : platform;
    for (const std::string& name : platformsTried(names)) {
        if (name == "xcb") {
            // With no display named the platform is passed over, and unreached keeps what an
            // earlier one left: a dead wayland-0 with DISPLAY unset reports "wayland-0".
            const std::string display = x11Display.empty() ? environment("DISPLAY") : x11Display;
            if (display.empty())
                continue;
            if (x11Answers(display))
                return {true, {}};
            check.unreached = display;
        } else if (name.starts_with("wayland")) {
            // Checked first because wl_display_connect(nullptr) falls back to a default name when
            // the variable is unset.
            const std::string display = environment("WAYLAND_DISPLAY");
            if (display.empty())
                continue;
            if (waylandAnswers())
                return {true, {}};
            check.unreached = display;
        } else {
            // A platform that needs no display server (offscreen, vnc, eglfs, ...).
            return {true, {}};
        }
    }
    return check;
}

} // namespace larchwell
