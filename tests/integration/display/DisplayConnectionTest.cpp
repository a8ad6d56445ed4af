// The display check against a real X server (with-display's Xvfb) and displays that are not
// there: what Qt would try, in Qt's order. The Wayland check against libwayland's own
// connection, on sockets of the test's own.

#include "DisplayConnection.h"

#include "FileDescriptor.h"
#include "TemporaryDirectory.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-client.h>

namespace larchwell {
namespace {

TEST(DisplayConnection, FindsWhatQtWouldOpen) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "run through with-display";
    // Names a display that does not exist, so every Wayland attempt fails and a success can only
    // come from X11 or from a platform that needs no display.
    setenv("WAYLAND_DISPLAY", "larchwell-no-such-wayland-display", 1);
    unsetenv("XDG_SESSION_TYPE");
    // An empty x11Display leaves the choice to DISPLAY, while ":4095" overrides it with a server
    // that is not there. Options after a colon, as in "xcb:nograb", must not hide the platform
    // name, and "offscreen" passes even with ":4095" because it opens no display.
    const struct {
        std::string platform;
        std::string x11Display;
        DisplayCheck expected;
    } cases[] = {
        {"xcb", "", {true, {}}},
        {"", "", {true, {}}}, // Wayland first, then X11
        {"wayland;xcb", "", {true, {}}},
        {"xcb:nograb", "", {true, {}}},
        {"wayland", "", {false, "larchwell-no-such-wayland-display"}},
        {"xcb", ":4095", {false, ":4095"}},
        {"offscreen", ":4095", {true, {}}},
    };
    for (const auto& c : cases) {
        const DisplayCheck found = checkDisplay(c.platform, c.x11Display);
        EXPECT_EQ(found.reachable, c.expected.reachable) << c.platform << ' ' << c.x11Display;
        EXPECT_EQ(found.unreached, c.expected.unreached) << c.platform << ' ' << c.x11Display;
    }
    // With both variables gone, the check must fail without a name to report.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(checkDisplay("", "").unreached, "") << "none named: nothing to name";
    EXPECT_FALSE(checkDisplay("", "").reachable);
    setenv("DISPLAY", display, 1);
}

// A Unix stream socket bound at `path`; listening unless `listening` is false (a socket file
// that nobody answers at).
int unixSocket(const std::string& path, bool listening) {
    // The caller owns the returned descriptor. The checks are EXPECT because ASSERT can only be
    // used in functions that return nothing.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The last byte is left out of the copy and is zero from the initialization, so the path stays
    // terminated; a longer path would be cut.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    if (listening) {
        EXPECT_EQ(listen(fd, 8), 0);
    }
    return fd;
}

// An empty string sets the variable to empty, which is a different case from unset.
void setOrUnset(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

bool libwaylandConnects() {
    // With no name given, libwayland takes WAYLAND_SOCKET first, then WAYLAND_DISPLAY. Connecting
    // needs a listening socket only, not a compositor that answers.
    wl_display* display = wl_display_connect(nullptr);
    if (display)
        wl_display_disconnect(display);
    return display != nullptr;
}

TEST(DisplayConnection, FindsTheWaylandDisplayAsLibwaylandDoes) {
    testing::TemporaryDirectory runtime;
    const std::string folder = runtime.path().string();
    const FileDescriptor listening(unixSocket(folder + "/wayland-7", true));
    // The socket file exists, but connecting to it is refused.
    const FileDescriptor deaf(unixSocket(folder + "/wayland-deaf", false));
    std::ofstream(folder + "/plain") << "not a socket";
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // Held until the end, so that the other end stays a connected socket.
    const FileDescriptor ours(pair[0]);
    const FileDescriptor compositors(pair[1]);
    // Gets a free descriptor number from 900 up and closes it again, for a number that is well
    // formed but not open.
    const std::string closedDescriptor = std::to_string(fcntl(0, F_DUPFD_CLOEXEC, 900));
    close(std::stoi(closedDescriptor));
    unsetenv("XDG_SESSION_TYPE");

    const std::nullopt_t unset = std::nullopt;
    // A relative or missing runtime folder fails for a bare name, but an absolute display path
    // needs none. WAYLAND_SOCKET comes before the name: "pair" succeeds with a display that does
    // not exist, while "12x", an empty value or a closed descriptor fails although wayland-7 is
    // listening.
    const struct {
        std::string display;
        std::optional<std::string> runtimeDir;
        std::optional<std::string> socket; // WAYLAND_SOCKET; "pair": an open descriptor
        bool reachable;
    } cases[] = {
        {folder + "/wayland-7", unset, unset, true},
        {"wayland-7", folder, unset, true},
        {"wayland-7", unset, unset, false},
        {"wayland-7", "relative/folder", unset, false},
        {folder + "/wayland-deaf", folder, unset, false},
        {"wayland-deaf", folder, unset, false},
        {folder + "/plain", folder, unset, false},
        {"/" + std::string(120, 'x'), folder, unset, false},
        {"wayland-7", folder + std::string(110, '/'), unset, false}, // beyond sun_path
        {"larchwell-no-such-display", folder, "pair", true},
        {"wayland-7", folder, "12x", false},
        {"wayland-7", folder, "", false},
        {"wayland-7", folder, closedDescriptor, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display + " in " + c.runtimeDir.value_or("(unset)") + ", socket " +
                     c.socket.value_or("(unset)"));
        setenv("WAYLAND_DISPLAY", c.display.c_str(), 1);
        setOrUnset("XDG_RUNTIME_DIR", c.runtimeDir);
        // libwayland takes the descriptor (and closes it): a copy for each check.
        std::optional<std::string> socket = c.socket;
        if (socket == "pair")
            socket = std::to_string(fcntl(compositors.get(), F_DUPFD_CLOEXEC, 0));
        setOrUnset("WAYLAND_SOCKET", socket);

        // Has to run before libwaylandConnects(), which uses up the descriptor and removes
        // WAYLAND_SOCKET from the environment.
        const DisplayCheck found = checkDisplay("wayland", "");
        EXPECT_EQ(found.reachable, c.reachable);
        // A failure is reported by the display's name, even where WAYLAND_SOCKET was the cause.
        EXPECT_EQ(found.unreached, c.reachable ? "" : c.display);
        if (c.socket == "pair") {
            EXPECT_STREQ(std::getenv("WAYLAND_SOCKET"), socket->c_str()) << "left for Qt";
            EXPECT_NE(fcntl(std::stoi(*socket), F_GETFD), -1) << "left open for Qt";
        }
        // Holds the table itself to libwayland's behaviour, so a wrong expectation cannot pass
        // just because checkDisplay agrees with it.
        EXPECT_EQ(libwaylandConnects(), c.reachable);
    }
    unsetenv("WAYLAND_SOCKET");
    unsetenv("WAYLAND_DISPLAY");
}

} // namespace
} // namespace larchwell
