// Usage: virtual-pointer X Y [left|right|hover]
// Moves a virtual pointer of a wlroots compositor to X, Y (pixels of the output layout) and
// clicks the named button there, as a user's pointer would: the headless backend has no
// pointer of its own. `hover` rests the pointer there for three seconds, as a user waiting
// for a tooltip. Needs zwlr_virtual_pointer_manager_v1 (sway).
#include "pointer-button.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

// Shared state of the run: the registry and output listeners fill it while main waits in its round
// trips, and main then builds the pointer from it. It starts zeroed, so a null pointer or a zero
// width means the compositor announced no such thing.
struct globals {
    struct wl_seat* seat;
    struct zwlr_virtual_pointer_manager_v1* manager;
    struct wl_output* output;
    int width, height;
};

static void output_geometry(void* data, struct wl_output* output, int32_t x, int32_t y,
                            int32_t mm_width, int32_t mm_height, int32_t subpixel, const char* make,
                            const char* model, int32_t transform) {
    (void)data, (void)output, (void)x, (void)y, (void)mm_width, (void)mm_height;
    (void)subpixel, (void)make, (void)model, (void)transform;
}

// An output may announce several modes, so only the one flagged as current counts. Its size
// becomes the extent that main scales the target position against.
static void output_mode(void* data, struct wl_output* output, uint32_t flags, int32_t width,
                        int32_t height, int32_t refresh) {
    struct globals* globals = data;
    (void)output, (void)refresh;
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        globals->width = width;
        globals->height = height;
    }
}

static void output_done(void* data, struct wl_output* output) {
    (void)data, (void)output;
}

static void output_scale(void* data, struct wl_output* output, int32_t factor) {
    (void)data, (void)output, (void)factor;
}

static void output_text(void* data, struct wl_output* output, const char* text) {
    (void)data, (void)output, (void)text;
}

// The entries follow the protocol's event order, the last two being the name and description. The
// output is bound at version 1, which sends only geometry and mode; the rest fill slots for later
// versions.
static const struct wl_output_listener output_listener = {
    output_geometry, output_mode, output_done, output_scale, output_text, output_text,
};

// Runs once for each global the compositor announces. The first seat and the first output are
// kept, so with two outputs the size is that of the first announced.
static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    struct globals* globals = data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->manager =
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    } else if (strcmp(interface, wl_output_interface.name) == 0 && !globals->output) {
        globals->output = wl_registry_bind(registry, name, &wl_output_interface, 1);
        // Attached right after binding, before the mode event can be dispatched: events for an
        // object without a listener are dropped.
        wl_output_add_listener(globals->output, &output_listener, globals);
    }
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

// Milliseconds for the event timestamps: 12 s and 345678901 ns give 12345. The cast wraps after
// about 49 days, so only differences mean anything.
static uint32_t now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: virtual-pointer X Y [left|right|hover]\n");
        return 2;
    }
    const int x = atoi(argv[1]);
    const int y = atoi(argv[2]);
    const char* action = argc == 4 ? argv[3] : "";
    const int hover = strcmp(action, "hover") == 0;
    // "hover" names no button and gives 0, so a run either clicks or hovers, not both.
    const uint32_t button = pointer_button(action);

    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "virtual-pointer: no Wayland display\n");
        return 1;
    }
    struct globals globals = {0};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &globals);
    wl_display_roundtrip(display);
    // The first round trip delivers the globals and sends the binds; the output's mode arrives
    // only in this second one. Without it the width would still be 0.
    wl_display_roundtrip(display);
    // A missing seat is no error: the protocol accepts a null one.
    if (!globals.manager || !globals.width) {
        fprintf(stderr, "virtual-pointer: the compositor offers no virtual pointer or output\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    // The position is sent as a share of the extent: 960 of 1920 is the middle.
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)x, (uint32_t)y,
                                            (uint32_t)globals.width, (uint32_t)globals.height);
    // A frame ends a group of pointer events that belong together.
    zwlr_virtual_pointer_v1_frame(pointer);
    // Requests wait in the client's buffer; the round trip sends them and returns once the
    // compositor has handled them, so the pauses below fall between the events.
    wl_display_roundtrip(display);
    if (button) {
        // A press and a release apart, as from a hand.
        usleep(50 * 1000);
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        usleep(50 * 1000);
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    if (hover) {
        // A hand never rests quite still: a small move after entering starts the tooltip.
        usleep(100 * 1000);
        // Relative, unlike the first move: one pixel right, in 24.8 fixed point.
        zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_int(1), 0);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        sleep(3);
    }
    usleep(100 * 1000);
    zwlr_virtual_pointer_v1_destroy(pointer);
    // Sends the buffered destroy request before the connection closes.
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
