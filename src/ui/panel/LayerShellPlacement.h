#pragma once
// The popover as a layer-shell surface (zwlr_layer_shell_v1: sway and the other wlroots
// compositors, KWin): anchored at the screen's edge next to the tray item, above the windows,
// with no task-bar entry; a transparent surface under it catches a click elsewhere.

#include "LayerShell.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>
#include <functional>
#include <memory>

class QWindow;

namespace larchwell {

// Where a layer surface of `size` goes on a screen of `screen` (its geometry) for a click at
// `at`: against the edge nearer the click, centred on it and kept on the screen; in the top
// right corner, where trays mostly are, when the host gave no point on the screen.
LayerAnchor layerAnchor(const QRect& screen, QPoint at, QSize size);

class LayerShellPlacement {
  public:
    // Before the application object exists: Qt then gives a window flagged `windowFlags` no
    // shell role of its own, which leaves its surface free for the layer role.
    static void allowRolelessWindows();
    static constexpr Qt::WindowFlags windowFlags =
        Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint;

    // Null unless the platform is Wayland, roleless windows are allowed, the layer-shell module
    // loads (else a line says why) and the compositor offers layer shell.
    static std::unique_ptr<LayerShellPlacement> create();
    ~LayerShellPlacement();
    LayerShellPlacement(const LayerShellPlacement&) = delete;
    LayerShellPlacement& operator=(const LayerShellPlacement&) = delete;

    // Right after `window` (flagged `windowFlags`) was shown and before it draws: gives its
    // surface the layer role at `size` next to `at` (screen coordinates; null: none known) and
    // waits for the compositor's answer. False when the window has no surface.
    bool attach(QWindow* window, QSize size, QPoint at);
    void resize(QSize size);
    // Before the window is hidden, which takes its surface.
    void detach();

    // Called when the user presses a button outside the popover, while Qt reads the
    // compositor's events: an action that changes windows defers it to the event loop.
    void setOutsideClick(std::function<void()> action) { outsideClick_ = std::move(action); }

  private:
    explicit LayerShellPlacement(std::unique_ptr<LayerShell> shell);

    std::unique_ptr<LayerShell> shell_;
    std::function<void()> outsideClick_;
};

} // namespace larchwell
