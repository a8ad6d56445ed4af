/*
 * Walks the platforms Qt would try, in order, and stops at the first whose display accepts a
 * connection or that needs none. Each probe opens a real connection and closes it at once. If none
 * succeeds, the result carries the last display that was named but did not answer.
 */
#include "DisplayConnection.h"

#include <cstdlib>
#include <string_view>
#include <vector>
#include <wayland-client.h>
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

bool waylandAnswers() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    wl_display_disconnect(display);
    return true;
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
