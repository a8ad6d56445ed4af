#pragma once
// The popover's layer-shell surfaces (zwlr_layer_shell_v1) on Qt's Wayland connection, as the
// module larchwell-layer-shell.so makes them: libwayland and the protocols' code are loaded
// with it, when a Wayland session first shows the panel beside its tray item, never on X11.
// Plain types only: the module links no Qt.

#include <cstdint>
#include <functional>

struct wl_display;
struct wl_output;
struct wl_surface;

namespace larchwell {

// Where a layer surface goes on its output: the edges it is anchored to and its margins.
struct LayerAnchor {
    enum Edge : std::uint32_t { top = 1, bottom = 2, left = 4, right = 8 };
    std::uint32_t edges = 0;
    // From the left edge when anchored there.
    int margin = 0;
    // From the top or bottom edge: past the click, so that the panel leaves the item free
    // where the bar claims no room of its own from the compositor (Plasma's).
    int edgeMargin = 0;
};

class LayerShell {
  public:
    virtual ~LayerShell() = default;

    // Gives `panel` (a surface without a role, shown and not yet drawn) the layer role on
    // `output` (null: the compositor's choice) where `anchor` says, at width × height, with a
    // transparent surface under it that catches a click elsewhere; waits for the compositor's
    // answer.
    virtual void attach(wl_surface* panel, wl_output* output, const LayerAnchor& anchor, int width,
                        int height) = 0;
    virtual void resize(int width, int height) = 0;
    // Before the panel's window is hidden, which takes its surface.
    virtual void detach() = 0;
    // Called when the user presses a button outside the panel, while Qt reads the compositor's
    // events.
    virtual void setPressedElsewhere(std::function<void()> action) = 0;
};

} // namespace larchwell

// The module's entry, looked up by this name (a module of another layout has none): the layer
// shell on `display` for surfaces named `appId`; null where the compositor offers none.
extern "C" larchwell::LayerShell* larchwell_layer_shell_1(wl_display* display, const char* appId);
