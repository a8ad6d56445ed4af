// The layer shell of the module larchwell-layer-shell.so, on libwayland and the protocols'
// generated code; see LayerShell.h.

#include "LayerShell.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace larchwell {

namespace {

// The highest version global() binds; a compositor offering 5 is bound at 4, one offering 3 at 3.
constexpr int maxLayerShellVersion = 4;
constexpr std::uint32_t onDemandKeyboard = 2; // layer shell 4: the focus moves on a click

// A deleter that carries the destroy function in its type, so each Owned handle is no larger than
// a plain pointer.
template <auto destroy> struct Destroy {
    template <typename T> void operator()(T* proxy) const { destroy(proxy); }
};
template <typename T, auto destroy> using Owned = std::unique_ptr<T, Destroy<destroy>>;

// A proxy wrapper has its own release call; wl_display_disconnect would instead close the
// connection that Qt is using.
void destroyWrapper(wl_display* wrapper) {
    wl_proxy_wrapper_destroy(wrapper);
}

// A layer surface and whether the compositor has sized it.
struct Layer {
    Owned<zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy> surface;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Set by layerConfigure and cleared before each commit that must be answered; for the catcher
    // it is also cleared once its pixel is drawn.
    bool configured = false;
};

// `data` is the Layer given with the listener, panel_ or catcher_. The acknowledgement must go out
// before the commit that answers this configure, so it is sent here, ahead of any drawing.
void layerConfigure(void* data, zwlr_layer_surface_v1* surface, std::uint32_t serial,
                    std::uint32_t width, std::uint32_t height) {
    auto* layer = static_cast<Layer*>(data);
    zwlr_layer_surface_v1_ack_configure(surface, serial);
    layer->width = width;
    layer->height = height;
    layer->configured = true;
}

// The compositor took the output away; the next opening makes a new surface.
void layerClosed(void*, zwlr_layer_surface_v1*) {}

const zwlr_layer_surface_v1_listener layerListener = {layerConfigure, layerClosed};

// Puts the panel's surface on the overlay layer and a transparent catcher beneath it to notice
// clicks elsewhere. bind() must succeed first: it collects the compositor's globals. attach() then
// creates the catcher and the panel, and resize() commits the panel's state and waits until both
// have had a chance to be configured. Layer surface events arrive on a private queue, dispatched
// only inside roundtrip(), while pointer events come through Qt's default queue and end in the
// pressedElsewhere_ action.
class WaylandLayerShell final : public LayerShell {
  public:
    WaylandLayerShell(wl_display* display, std::string appId)
        : display_(display), appId_(std::move(appId)) {}

    ~WaylandLayerShell() override {
        // The layer surfaces before the shell that made them.
        catcher_.surface.reset();
        catcherViewport_.reset();
        catcherSurface_.reset();
        panel_.surface.reset();
        // pointer_ is a raw proxy that no member destructor frees; it goes here, while seat_ still
        // exists.
        releasePointer();
        // The destroy request does not exist in the oldest layer shell versions; there only the
        // local proxy can be freed. That choice is why shell_ is not an Owned handle.
        if (shell_)
            shellVersion_ >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION
                ? zwlr_layer_shell_v1_destroy(shell_)
                : wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell_));
    }

    // Whether the compositor offers layer shell, asked on a queue of our own.
    bool bind() {
        queue_.reset(wl_display_create_queue(display_));
        // The queue is set on a wrapper, not on display_, so Qt's own use of the display is
        // untouched. The registry and whatever is bound from it inherit queue_ from birth, so none
        // of their first events can land on the default queue.
        wrapper_.reset(static_cast<wl_display*>(wl_proxy_create_wrapper(display_)));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_.get()), queue_.get());
        registry_.reset(wl_display_get_registry(wrapper_.get()));
        wl_registry_add_listener(registry_.get(), &registryListener, this);
        // The globals, then what the seat has.
        if (!roundtrip() || !roundtrip() || !shell_ || !compositor_)
            return false;
        // The seat's later changes and the presses arrive from Qt's reading of the connection.
        if (seat_)
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(seat_.get()), nullptr);
        // A pointer made during the second roundtrip inherited queue_ from the seat and has to be
        // moved too. One made later takes the default queue from the seat by itself.
        if (pointer_)
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(pointer_), nullptr);
        // Only the shell and the compositor are required. Without a seat, shared memory or a
        // viewporter the panel still opens, but clicks elsewhere go unnoticed.
        return true;
    }

    // The panel's surface must have no other role and no buffer yet, as layer shell demands. It
    // stays the caller's: this class keeps only a plain pointer to it.
    void attach(wl_surface* panel, wl_output* output, const LayerAnchor& anchor, int width,
                int height) override {
        detach();
        panelSurface_ = panel;
        // Committed before the panel, so that the single wait in resize() can collect the
        // configure events of both surfaces.
        catchClicksElsewhere(output);
        panel_.surface.reset(zwlr_layer_shell_v1_get_layer_surface(
            shell_, panelSurface_, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, appId_.c_str()));
        zwlr_layer_surface_v1_add_listener(panel_.surface.get(), &layerListener, &panel_);
        zwlr_layer_surface_v1_set_anchor(panel_.surface.get(), anchor.edges);
        const bool top = anchor.edges & LayerAnchor::top;
        // The order is top, right, bottom, left. With edgeMargin 8 and margin 12, a panel anchored
        // at the top gets 8, 0, 0, 12 and any other gets 0, 0, 8, 12.
        zwlr_layer_surface_v1_set_margin(panel_.surface.get(), top ? anchor.edgeMargin : 0, 0,
                                         top ? 0 : anchor.edgeMargin, anchor.margin);
        // Beside the bars, not over them.
        zwlr_layer_surface_v1_set_exclusive_zone(panel_.surface.get(), 0);
        // Before version 4 the value is a plain yes or no, so 1 is sent there and the panel holds
        // the keyboard focus while it is shown.
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            panel_.surface.get(),
            shellVersion_ >= ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND_SINCE_VERSION
                ? onDemandKeyboard
                : 1);
        // Makes the first commit, which carries the anchor, margins and keyboard mode set above
        // along with the size.
        resize(width, height);
    }

    // Does nothing while no panel is attached. Both sizes must be positive: zero means "let the
    // compositor choose", which the protocol allows only between two anchored edges, and the cast
    // would turn a negative number into a huge one.
    void resize(int width, int height) override {
        if (!panel_.surface)
            return;
        zwlr_layer_surface_v1_set_size(panel_.surface.get(), std::uint32_t(width),
                                       std::uint32_t(height));
        // Cleared before the commit, so that the wait ends on the answer to this size and not on
        // an earlier one.
        panel_.configured = false;
        wl_surface_commit(panelSurface_);
        waitForConfigure();
    }

    // Each layer surface goes before the wl_surface it gives a role to. Calling this with nothing
    // attached is harmless, and attach() relies on that.
    void detach() override {
        panel_.surface.reset();
        panelSurface_ = nullptr;
        catcher_.surface.reset();
        catcherViewport_.reset();
        catcherSurface_.reset();
        // The catcher is gone; a later surface could get the same address and be mistaken for the
        // one under the pointer.
        pointerOn_ = nullptr;
        // Requests are buffered on the client's side; without the flush the panel could stay on
        // screen until something else writes to the connection.
        wl_display_flush(display_);
    }

    // The action runs from button(), while Qt dispatches the connection's events. An empty
    // function switches the notice off.
    void setPressedElsewhere(std::function<void()> action) override {
        pressedElsewhere_ = std::move(action);
    }

  private:
    // Blocks until the compositor has handled all requests sent so far, running the handlers of
    // queue_ alone. A negative result means that the connection has failed.
    bool roundtrip() { return wl_display_roundtrip_queue(display_, queue_.get()) >= 0; }

    void releasePointer() {
        if (pointer_)
            wl_pointer_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION
                ? wl_pointer_release(pointer_)
                : wl_pointer_destroy(pointer_);
        // With the pointer forgotten, capabilities() can fetch a new one when a device returns.
        pointer_ = nullptr;
        pointerOn_ = nullptr;
    }

    // The panel may draw only once the compositor has answered (the layer protocol's rule).
    void waitForConfigure() {
        // Three tries bound the wait, so a compositor that does not answer cannot hold the caller
        // in this loop. The panel may therefore still be unconfigured on return.
        for (int attempt = 0; attempt < 3 && !panel_.configured; ++attempt)
            if (!roundtrip())
                return;
        // The catcher may take a buffer only after its configure. On a 1920 by 1080 output the
        // viewport stretches the single pixel to 1920 by 1080; a zero size is skipped because
        // set_destination rejects it as a protocol error. Later resizes skip this block unless a
        // new configure has come.
        if (catcher_.surface && catcher_.configured && catcher_.width > 0 && catcher_.height > 0) {
            wp_viewport_set_destination(catcherViewport_.get(), int(catcher_.width),
                                        int(catcher_.height));
            wl_surface_attach(catcherSurface_.get(), clearPixel_.get(), 0, 0);
            wl_surface_commit(catcherSurface_.get());
            catcher_.configured = false; // drawn
        }
    }

    // A transparent surface over the whole output, under the panel: a press on it is a click
    // elsewhere, wherever the keyboard focus stays (on sway, a click on the empty desktop moves
    // none). A viewport stretches its one pixel.
    void catchClicksElsewhere(wl_output* output) {
        if (!viewporter_ || !shm_)
            return;
        // Made at the first opening and reused by later ones. If creating it fails, the panel
        // opens without a catcher and the next attach() tries again.
        if (!clearPixel_) {
            const int fd = memfd_create("larchwell-clear-pixel", MFD_CLOEXEC);
            if (fd < 0)
                return;
            if (ftruncate(fd, 4) == 0) { // zero: transparent
                wl_shm_pool* pool = wl_shm_create_pool(shm_.get(), fd, 4);
                clearPixel_.reset(
                    wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_ARGB8888));
                // The buffer keeps the shared memory alive, so the pool is no longer needed.
                wl_shm_pool_destroy(pool);
            }
            // libwayland duplicates the descriptor when it queues the request, so ours can be
            // closed at once.
            close(fd);
            if (!clearPixel_)
                return;
        }
        catcherSurface_.reset(wl_compositor_create_surface(compositor_.get()));
        catcherViewport_.reset(
            wp_viewporter_get_viewport(viewporter_.get(), catcherSurface_.get()));
        // Forgets a configure left from an earlier opening, which would let the pixel be attached
        // before the new surface is configured.
        catcher_.configured = false;
        catcher_.surface.reset(zwlr_layer_shell_v1_get_layer_surface(
            shell_, catcherSurface_.get(), output, ZWLR_LAYER_SHELL_V1_LAYER_TOP, appId_.c_str()));
        zwlr_layer_surface_v1_add_listener(catcher_.surface.get(), &layerListener, &catcher_);
        // Anchored to all four edges with no size set, the surface is given its size by the
        // compositor. Keyboard interactivity is left at its default of none, so the catcher takes
        // no focus.
        zwlr_layer_surface_v1_set_anchor(
            catcher_.surface.get(),
            ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // Over the bars as well.
        zwlr_layer_surface_v1_set_exclusive_zone(catcher_.surface.get(), -1);
        // A first commit without a buffer asks for the configure; waitForConfigure() picks up the
        // answer.
        wl_surface_commit(catcherSurface_.get());
    }

    // Runs once per global during the first roundtrip. The first of each kind is kept, bound at
    // the lower of the offered version and the highest one handled here.
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* w = static_cast<WaylandLayerShell*>(data);
        const auto bind = [&](const wl_interface& kind, std::uint32_t highest) {
            return wl_registry_bind(registry, name, &kind, std::min(version, highest));
        };
        if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !w->shell_) {
            w->shellVersion_ = std::min<std::uint32_t>(version, maxLayerShellVersion);
            w->shell_ = static_cast<zwlr_layer_shell_v1*>(
                bind(zwlr_layer_shell_v1_interface, maxLayerShellVersion));
        } else if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !w->compositor_) {
            w->compositor_.reset(static_cast<wl_compositor*>(bind(wl_compositor_interface, 4)));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !w->shm_) {
            w->shm_.reset(static_cast<wl_shm*>(bind(wl_shm_interface, 1)));
        } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 && !w->viewporter_) {
            w->viewporter_.reset(static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1)));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !w->seat_) {
            w->seat_.reset(static_cast<wl_seat*>(bind(wl_seat_interface, 5)));
            // Added at once, so that the capabilities sent in reply to the bind are handled in
            // bind()'s second roundtrip.
            wl_seat_add_listener(w->seat_.get(), &seatListener, w);
        }
    }
    // The empty handlers in this class must exist: libwayland aborts when an event arrives whose
    // listener entry is null.
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener registryListener = {global, globalRemove};

    // A seat gains and loses its pointer as devices come and go.
    static void capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
        auto* w = static_cast<WaylandLayerShell*>(data);
        const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
        // The event repeats the seat's full set of capabilities, so an unchanged pointer must not
        // be fetched a second time.
        if (pointer && !w->pointer_) {
            w->pointer_ = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(w->pointer_, &pointerListener, w);
        } else if (!pointer && w->pointer_) {
            w->releasePointer();
        }
    }
    static void seatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener seatListener = {capabilities, seatName};

    // Qt shares the connection, so this also reports Qt's own surfaces; button() has to compare
    // against the catcher.
    static void enter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t,
                      wl_fixed_t) {
        static_cast<WaylandLayerShell*>(data)->pointerOn_ = surface;
    }
    static void leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        static_cast<WaylandLayerShell*>(data)->pointerOn_ = nullptr;
    }
    // Any mouse button counts, on the press and not the release. The event names no surface, so
    // the one remembered by enter() decides.
    static void button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uint32_t state) {
        auto* w = static_cast<WaylandLayerShell*>(data);
        if (state == WL_POINTER_BUTTON_STATE_PRESSED && w->catcherSurface_ &&
            w->pointerOn_ == w->catcherSurface_.get() && w->pressedElsewhere_)
            w->pressedElsewhere_();
    }
    static void motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
    static void axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    static void frame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, std::uint32_t) {}
    static void axisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void axisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    // The last entry may be null because its event starts with seat version 8, and global() binds
    // the seat at 5 at most.
    static constexpr wl_pointer_listener pointerListener = {
        enter, leave, motion, button, axis, frame, axisSource, axisStop, axisDiscrete, nullptr};

    // Borrowed from the caller and not disconnected here.
    wl_display* display_;
    std::string appId_;
    // Our own queue: waiting for the compositor runs none of Qt's handlers.
    Owned<wl_event_queue, wl_event_queue_destroy> queue_;
    // Members are destroyed in reverse order, so the proxies declared below queue_ go before the
    // queue they are attached to.
    Owned<wl_display, destroyWrapper> wrapper_;
    Owned<wl_registry, wl_registry_destroy> registry_;
    Owned<wl_compositor, wl_compositor_destroy> compositor_;
    Owned<wl_shm, wl_shm_destroy> shm_;
    Owned<wl_seat, wl_seat_destroy> seat_;
    Owned<wp_viewporter, wp_viewporter_destroy> viewporter_;
    zwlr_layer_shell_v1* shell_ = nullptr;
    std::uint32_t shellVersion_ = 0;

    wl_pointer* pointer_ = nullptr;
    // Used only for comparison, not dereferenced.
    wl_surface* pointerOn_ = nullptr;
    std::function<void()> pressedElsewhere_;

    wl_surface* panelSurface_ = nullptr;
    Layer panel_;
    // Under the panel, over the rest of the screen: one transparent pixel stretched.
    Owned<wl_buffer, wl_buffer_destroy> clearPixel_;
    Owned<wl_surface, wl_surface_destroy> catcherSurface_;
    Owned<wp_viewport, wp_viewport_destroy> catcherViewport_;
    Layer catcher_;
};

} // namespace

} // namespace larchwell

// A C name lets the module's loader find the function by a plain string. The caller owns the
// returned object; null means that the connection lacks what bind() requires. `appId` must not be
// null, as a std::string is made from it.
extern "C" __attribute__((visibility("default"))) larchwell::LayerShell*
larchwell_layer_shell_1(wl_display* display, const char* appId) {
    auto shell = std::make_unique<larchwell::WaylandLayerShell>(display, appId);
    return shell->bind() ? shell.release() : nullptr;
}
