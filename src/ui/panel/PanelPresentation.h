#pragma once
// How the panel goes on the screen: the one choice between a popup beside the tray item, a
// layer-shell surface beside it and a normal window, made from where the panel is asked for and
// what the display allows.

#include "Popover.h"

#include <QString>
#include <optional>

namespace larchwell {

enum class PanelPresentation {
    // Frameless, at the tray item (or the pointer), closed by a press outside it.
    popup,
    // A small normal window titled with the application's name: a panel with no tray item to
    // sit by, or a display where a window cannot place itself next to the item.
    window,
    // Wayland with layer shell: frameless, against the screen's edge under the host's click,
    // closed by a press outside it or when the application loses the focus.
    layerSurface,
};

// What the display lets a window without a parent do.
struct PanelDisplay {
    // Choose its position and grab the pointer: X11 yes; Wayland no (the compositor places an
    // xdg toplevel, and a popup needs a parent).
    bool placesWindows = true;
    // Whether the compositor offers layer-shell surfaces (zwlr_layer_shell_v1: sway, KWin; not
    // mutter). Unknown on Wayland until the panel is first shown by the item: finding out
    // costs round trips to the compositor. Unknown chooses as none.
    std::optional<bool> layerShell = false;

    // The display the application runs on, by Qt's platform name.
    static PanelDisplay current();
    static PanelDisplay named(const QString& platformName);
};

PanelPresentation panelPresentation(PanelAnchor anchor, const PanelDisplay& display);

} // namespace larchwell
