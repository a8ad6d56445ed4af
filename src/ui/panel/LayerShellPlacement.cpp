#include "LayerShellPlacement.h"

#include "BuildConfig.h"
#include "ConsoleOutput.h"
#include "Localization.h"
#include "ProgramModule.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <qpa/qplatformnativeinterface.h>
#include <string>

namespace larchwell {

namespace {

// Qt's switch (since 5.7) that gives a window flagged BypassWindowManagerHint no shell
// surface; such a window's surface has no role until we give it one.
constexpr char rolelessVariable[] = "QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT";

QPlatformNativeInterface* native() {
    return QGuiApplication::platformNativeInterface();
}

// The layer shell from the module beside the program (where the adapter module lies), loaded
// now; it stays loaded with the shell it made. A module that does not load is named on standard
// error, and the panel is a window.
std::unique_ptr<LayerShell> loadLayerShell(wl_display* display) {
    const auto unusable = [](const std::string& name, const std::string& reason) {
        printLine(L("app.layer_shell_unusable", name, reason));
        return nullptr;
    };
    const std::optional<std::filesystem::path> path = besideProgram(LARCHWELL_LAYER_SHELL_MODULE);
    if (!path)
        return unusable(LARCHWELL_LAYER_SHELL_MODULE, "/proc/self/exe");
    const ModuleEntry opened = openModuleEntry(*path, "larchwell_layer_shell_1");
    if (!opened.entry)
        return unusable(path->string(), opened.failure);
    const auto entry = reinterpret_cast<decltype(&larchwell_layer_shell_1)>(opened.entry);
    return std::unique_ptr<LayerShell>(
        entry(display, std::string(applicationIdentifier()).c_str()));
}

} // namespace

LayerAnchor layerAnchor(const QRect& screen, QPoint at, QSize size) {
    // Some hosts give the click's place within the icon (waybar: 12, 16), not on the screen.
    constexpr int iconSize = 48;
    const QPoint fromCorner = at - screen.topLeft();
    if (!screen.contains(at) || (fromCorner.x() < iconSize && fromCorner.y() < iconSize))
        return {LayerAnchor::top | LayerAnchor::right, 0};
    const bool top = at.y() < screen.center().y();
    const int margin = std::clamp(at.x() - screen.left() - size.width() / 2, 0,
                                  std::max(0, screen.width() - size.width()));
    // The click is inside the item: half an icon beyond it clears the item.
    const int edgeMargin = (top ? at.y() - screen.top() : screen.bottom() - at.y()) + iconSize / 2;
    return {(top ? LayerAnchor::top : LayerAnchor::bottom) | LayerAnchor::left, margin, edgeMargin};
}

void LayerShellPlacement::allowRolelessWindows() {
    qputenv(rolelessVariable, "1");
}

std::unique_ptr<LayerShellPlacement> LayerShellPlacement::create() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
        !qEnvironmentVariableIsSet(rolelessVariable) || !native())
        return nullptr;
    auto* display = static_cast<wl_display*>(native()->nativeResourceForIntegration("wl_display"));
    if (!display)
        return nullptr;
    std::unique_ptr<LayerShell> shell = loadLayerShell(display);
    if (!shell)
        return nullptr;
    return std::unique_ptr<LayerShellPlacement>(new LayerShellPlacement(std::move(shell)));
}

LayerShellPlacement::LayerShellPlacement(std::unique_ptr<LayerShell> shell)
    : shell_(std::move(shell)) {
    // From the event loop: the press arrives while Qt reads the compositor's events.
    shell_->setPressedElsewhere([this] {
        if (outsideClick_)
            outsideClick_();
    });
}

LayerShellPlacement::~LayerShellPlacement() = default;

bool LayerShellPlacement::attach(QWindow* window, QSize size, QPoint at) {
    detach();
    auto* surface = static_cast<wl_surface*>(native()->nativeResourceForWindow("surface", window));
    if (!surface)
        return false;
    QScreen* screen = at.isNull() ? nullptr : QGuiApplication::screenAt(at);
    if (!screen)
        screen = window->screen();
    auto* output =
        screen ? static_cast<wl_output*>(native()->nativeResourceForScreen("output", screen))
               : nullptr;
    shell_->attach(surface, output, layerAnchor(screen ? screen->geometry() : QRect(), at, size),
                   size.width(), size.height());
    return true;
}

void LayerShellPlacement::resize(QSize size) {
    shell_->resize(size.width(), size.height());
}

void LayerShellPlacement::detach() {
    shell_->detach();
}

} // namespace larchwell
