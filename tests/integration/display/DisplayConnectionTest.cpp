// The display check against a real X server (with-display's Xvfb) and displays that are not
// there: what Qt would try, in Qt's order.

#include "DisplayConnection.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace larchwell {
namespace {

TEST(DisplayConnection, FindsWhatQtWouldOpen) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "run through with-display";
    setenv("WAYLAND_DISPLAY", "larchwell-no-such-wayland-display", 1);
    unsetenv("XDG_SESSION_TYPE");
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
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(checkDisplay("", "").unreached, "") << "none named: nothing to name";
    EXPECT_FALSE(checkDisplay("", "").reachable);
    setenv("DISPLAY", display, 1);
}

} // namespace
} // namespace larchwell
