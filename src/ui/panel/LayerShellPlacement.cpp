#include "LayerShellPlacement.h"

#include "BuildConfig.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace larchwell {

namespace {

// Qt's switch (since 5.7) that gives a window flagged BypassWindowManagerHint no shell
// surface; such a window's surface has no role until we give it one.
constexpr char rolelessVariable[] = "QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT";

constexpr int maxLayerShellVersion = 4;
constexpr std::uint32_t onDemandKeyboard = 2; // layer shell 4: the focus moves on a click

template <auto destroy> struct Destroy {
    template <typename T> void operator()(T* proxy) const { destroy(proxy); }
};
template <typename T, auto destroy> using Owned = std::unique_ptr<T, Destroy<destroy>>;

void destroyWrapper(wl_display* wrapper) {
    wl_proxy_wrapper_destroy(wrapper);
}

QPlatformNativeInterface* native() {
    return QGuiApplication::platformNativeInterface();
}

// A layer surface and whether the compositor has sized it.
struct Layer {
    Owned<zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy> surface;
    QSize size;
    bool configured = false;
};

void layerConfigure(void* data, zwlr_layer_surface_v1* surface, std::uint32_t serial,
                    std::uint32_t width, std::uint32_t height) {
    auto* layer = static_cast<Layer*>(data);
    zwlr_layer_surface_v1_ack_configure(surface, serial);
    layer->size = QSize(int(width), int(height));
    layer->configured = true;
}

// The compositor took the output away; the next opening makes a new surface.
void layerClosed(void*, zwlr_layer_surface_v1*) {}

const zwlr_layer_surface_v1_listener layerListener = {layerConfigure, layerClosed};

} // namespace

LayerAnchor layerAnchor(const QRect& screen, QPoint at, QSize size) {
    // Some hosts give the click's place within the icon (waybar: 12, 16), not on the screen.
    constexpr int iconSize = 48;
    const QPoint fromCorner = at - screen.topLeft();
    if (!screen.contains(at) || (fromCorner.x() < iconSize && fromCorner.y() < iconSize))
        return {LayerAnchor::top | LayerAnchor::right, 0};
    const std::uint32_t edge =
        at.y() < screen.center().y() ? LayerAnchor::top : LayerAnchor::bottom;
    const int margin = std::clamp(at.x() - screen.left() - size.width() / 2, 0,
                                  std::max(0, screen.width() - size.width()));
    return {edge | LayerAnchor::left, margin};
}

struct LayerShellPlacement::Wayland {
    wl_display* display = nullptr;
    // Our own queue: waiting for the compositor runs none of Qt's handlers.
    Owned<wl_event_queue, wl_event_queue_destroy> queue;
    Owned<wl_display, destroyWrapper> wrapper;
    Owned<wl_registry, wl_registry_destroy> registry;
    Owned<wl_compositor, wl_compositor_destroy> compositor;
    Owned<wl_shm, wl_shm_destroy> shm;
    Owned<wl_seat, wl_seat_destroy> seat;
    Owned<wp_viewporter, wp_viewporter_destroy> viewporter;
    zwlr_layer_shell_v1* shell = nullptr;
    std::uint32_t shellVersion = 0;

    wl_pointer* pointer = nullptr;
    wl_surface* pointerOn = nullptr;
    std::function<void()> pressedElsewhere;

    wl_surface* panelSurface = nullptr;
    Layer panel;
    // Under the panel, over the rest of the screen: one transparent pixel stretched.
    Owned<wl_buffer, wl_buffer_destroy> clearPixel;
    Owned<wl_surface, wl_surface_destroy> catcherSurface;
    Owned<wp_viewport, wp_viewport_destroy> catcherViewport;
    Layer catcher;

    ~Wayland() {
        // The layer surfaces before the shell that made them.
        catcher.surface.reset();
        catcherViewport.reset();
        catcherSurface.reset();
        panel.surface.reset();
        releasePointer();
        if (shell)
            shellVersion >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION
                ? zwlr_layer_shell_v1_destroy(shell)
                : wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell));
    }

    bool roundtrip() { return wl_display_roundtrip_queue(display, queue.get()) >= 0; }
    void releasePointer() {
        if (pointer)
            wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION
                ? wl_pointer_release(pointer)
                : wl_pointer_destroy(pointer);
        pointer = nullptr;
        pointerOn = nullptr;
    }

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* w = static_cast<Wayland*>(data);
        const auto bind = [&](const wl_interface& kind, std::uint32_t highest) {
            return wl_registry_bind(registry, name, &kind, std::min(version, highest));
        };
        if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !w->shell) {
            w->shellVersion = std::min<std::uint32_t>(version, maxLayerShellVersion);
            w->shell = static_cast<zwlr_layer_shell_v1*>(
                bind(zwlr_layer_shell_v1_interface, maxLayerShellVersion));
        } else if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !w->compositor) {
            w->compositor.reset(static_cast<wl_compositor*>(bind(wl_compositor_interface, 4)));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !w->shm) {
            w->shm.reset(static_cast<wl_shm*>(bind(wl_shm_interface, 1)));
        } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 && !w->viewporter) {
            w->viewporter.reset(static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1)));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !w->seat) {
            w->seat.reset(static_cast<wl_seat*>(bind(wl_seat_interface, 5)));
            wl_seat_add_listener(w->seat.get(), &seatListener, w);
        }
    }
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener registryListener = {global, globalRemove};

    // A seat gains and loses its pointer as devices come and go.
    static void capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
        auto* w = static_cast<Wayland*>(data);
        const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
        if (pointer && !w->pointer) {
            w->pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(w->pointer, &pointerListener, w);
        } else if (!pointer && w->pointer) {
            w->releasePointer();
        }
    }
    static void seatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener seatListener = {capabilities, seatName};

    static void enter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t,
                      wl_fixed_t) {
        static_cast<Wayland*>(data)->pointerOn = surface;
    }
    static void leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        static_cast<Wayland*>(data)->pointerOn = nullptr;
    }
    static void button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uint32_t state) {
        auto* w = static_cast<Wayland*>(data);
        if (state == WL_POINTER_BUTTON_STATE_PRESSED && w->catcherSurface &&
            w->pointerOn == w->catcherSurface.get() && w->pressedElsewhere)
            w->pressedElsewhere();
    }
    static void motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
    static void axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    static void frame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, std::uint32_t) {}
    static void axisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void axisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    static constexpr wl_pointer_listener pointerListener = {
        enter, leave, motion, button, axis, frame, axisSource, axisStop, axisDiscrete, nullptr};
};

void LayerShellPlacement::allowRolelessWindows() {
    qputenv(rolelessVariable, "1");
}

std::unique_ptr<LayerShellPlacement> LayerShellPlacement::create() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
        !qEnvironmentVariableIsSet(rolelessVariable) || !native())
        return nullptr;
    auto w = std::make_unique<Wayland>();
    w->display = static_cast<wl_display*>(native()->nativeResourceForIntegration("wl_display"));
    if (!w->display)
        return nullptr;
    w->queue.reset(wl_display_create_queue(w->display));
    w->wrapper.reset(static_cast<wl_display*>(wl_proxy_create_wrapper(w->display)));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(w->wrapper.get()), w->queue.get());
    w->registry.reset(wl_display_get_registry(w->wrapper.get()));
    wl_registry_add_listener(w->registry.get(), &Wayland::registryListener, w.get());
    // The globals, then what the seat has.
    if (!w->roundtrip() || !w->roundtrip() || !w->shell || !w->compositor)
        return nullptr;
    // The seat's later changes and the presses arrive from Qt's reading of the connection.
    if (w->seat)
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(w->seat.get()), nullptr);
    if (w->pointer)
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(w->pointer), nullptr);
    return std::unique_ptr<LayerShellPlacement>(new LayerShellPlacement(std::move(w)));
}

LayerShellPlacement::LayerShellPlacement(std::unique_ptr<Wayland> wayland)
    : wayland_(std::move(wayland)) {
    // From the event loop: the press arrives while Qt reads the compositor's events.
    wayland_->pressedElsewhere = [this] {
        if (outsideClick_)
            outsideClick_();
    };
}

LayerShellPlacement::~LayerShellPlacement() = default;

bool LayerShellPlacement::attach(QWindow* window, QSize size, QPoint at) {
    detach();
    Wayland& w = *wayland_;
    w.panelSurface = static_cast<wl_surface*>(native()->nativeResourceForWindow("surface", window));
    if (!w.panelSurface)
        return false;
    QScreen* screen = at.isNull() ? nullptr : QGuiApplication::screenAt(at);
    if (!screen)
        screen = window->screen();
    auto* output =
        screen ? static_cast<wl_output*>(native()->nativeResourceForScreen("output", screen))
               : nullptr;
    catchClicksElsewhere(output);

    w.panel.surface.reset(zwlr_layer_shell_v1_get_layer_surface(
        w.shell, w.panelSurface, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
        std::string(applicationIdentifier()).c_str()));
    zwlr_layer_surface_v1_add_listener(w.panel.surface.get(), &layerListener, &w.panel);
    const LayerAnchor anchor = layerAnchor(screen ? screen->geometry() : QRect(), at, size);
    zwlr_layer_surface_v1_set_anchor(w.panel.surface.get(), anchor.edges);
    zwlr_layer_surface_v1_set_margin(w.panel.surface.get(), 0, 0, 0, anchor.margin);
    // Beside the bars, not over them.
    zwlr_layer_surface_v1_set_exclusive_zone(w.panel.surface.get(), 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        w.panel.surface.get(),
        w.shellVersion >= ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND_SINCE_VERSION
            ? onDemandKeyboard
            : 1);
    resize(size);
    return true;
}

void LayerShellPlacement::resize(QSize size) {
    Wayland& w = *wayland_;
    if (!w.panel.surface)
        return;
    zwlr_layer_surface_v1_set_size(w.panel.surface.get(), std::uint32_t(size.width()),
                                   std::uint32_t(size.height()));
    w.panel.configured = false;
    wl_surface_commit(w.panelSurface);
    waitForConfigure();
}

void LayerShellPlacement::detach() {
    Wayland& w = *wayland_;
    w.panel.surface.reset();
    w.panelSurface = nullptr;
    w.catcher.surface.reset();
    w.catcherViewport.reset();
    w.catcherSurface.reset();
    w.pointerOn = nullptr;
    wl_display_flush(w.display);
}

// The panel may draw only once the compositor has answered (the layer protocol's rule).
void LayerShellPlacement::waitForConfigure() {
    Wayland& w = *wayland_;
    for (int attempt = 0; attempt < 3 && !w.panel.configured; ++attempt)
        if (!w.roundtrip())
            return;
    if (w.catcher.surface && w.catcher.configured && !w.catcher.size.isEmpty()) {
        wp_viewport_set_destination(w.catcherViewport.get(), w.catcher.size.width(),
                                    w.catcher.size.height());
        wl_surface_attach(w.catcherSurface.get(), w.clearPixel.get(), 0, 0);
        wl_surface_commit(w.catcherSurface.get());
        w.catcher.configured = false; // drawn
    }
}

// A transparent surface over the whole output, under the panel: a press on it is a click
// elsewhere, wherever the keyboard focus stays (on sway, a click on the empty desktop moves
// none). A viewport stretches its one pixel.
void LayerShellPlacement::catchClicksElsewhere(wl_output* output) {
    Wayland& w = *wayland_;
    if (!w.viewporter || !w.shm)
        return;
    if (!w.clearPixel) {
        const int fd = memfd_create("larchwell-clear-pixel", MFD_CLOEXEC);
        if (fd < 0)
            return;
        if (ftruncate(fd, 4) == 0) { // zero: transparent
            wl_shm_pool* pool = wl_shm_create_pool(w.shm.get(), fd, 4);
            w.clearPixel.reset(wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_ARGB8888));
            wl_shm_pool_destroy(pool);
        }
        close(fd);
        if (!w.clearPixel)
            return;
    }
    w.catcherSurface.reset(wl_compositor_create_surface(w.compositor.get()));
    w.catcherViewport.reset(wp_viewporter_get_viewport(w.viewporter.get(), w.catcherSurface.get()));
    w.catcher.configured = false;
    w.catcher.surface.reset(zwlr_layer_shell_v1_get_layer_surface(
        w.shell, w.catcherSurface.get(), output, ZWLR_LAYER_SHELL_V1_LAYER_TOP,
        std::string(applicationIdentifier()).c_str()));
    zwlr_layer_surface_v1_add_listener(w.catcher.surface.get(), &layerListener, &w.catcher);
    zwlr_layer_surface_v1_set_anchor(
        w.catcher.surface.get(),
        ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
            ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Over the bars as well.
    zwlr_layer_surface_v1_set_exclusive_zone(w.catcher.surface.get(), -1);
    wl_surface_commit(w.catcherSurface.get());
}

} // namespace larchwell
