#pragma once
// Whether the display Qt is about to open answers: Qt's X11 and Wayland platforms abort the
// process (a core dump) when theirs cannot be reached, so the program looks first.

#include <string>

namespace larchwell {

struct DisplayCheck {
    // Whether a platform Qt would try can open its display.
    bool reachable = false;
    // The display found in the environment but not reached, for the message; empty when none
    // was named.
    std::string unreached;
};

// `platform` is Qt's -platform value (else QT_QPA_PLATFORM is read): a list separated by ';'
// that Qt tries in turn; `x11Display` is Qt's -display value (else DISPLAY is read).
DisplayCheck checkDisplay(const std::string& platform, const std::string& x11Display);

} // namespace larchwell
