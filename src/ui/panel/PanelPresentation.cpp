#include "PanelPresentation.h"

#include <QGuiApplication>

namespace larchwell {

PanelDisplay PanelDisplay::current() {
    return named(QGuiApplication::platformName());
}

PanelDisplay PanelDisplay::named(const QString& platformName) {
    // "wayland", "wayland-egl", "wayland-brcm": Qt's names of its Wayland plugins.
    if (platformName.startsWith(QLatin1String("wayland")))
        return {false, std::nullopt};
    return {true, false};
}

PanelPresentation panelPresentation(PanelAnchor anchor, const PanelDisplay& display) {
    if (anchor == PanelAnchor::trayItem && display.placesWindows)
        return PanelPresentation::popup;
    if (anchor == PanelAnchor::trayItem && display.layerShell.value_or(false))
        return PanelPresentation::layerSurface;
    // A popup where nothing anchors it, or placed by a compositor wherever it likes, would be a
    // stray window pretending to be part of the tray: an honest window instead.
    return PanelPresentation::window;
}

} // namespace larchwell
