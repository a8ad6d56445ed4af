// Usage: fake-input X Y [left|right]
// Moves KWin's pointer to X, Y (pixels of the output layout) and clicks the named button there,
// through the path of a real device: the virtual backend has no pointer of its own. The pointer
// stays where it was moved, as a user's hand would rest. Needs org_kde_kwin_fake_input, which
// KWin offers to any client when started with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1.
#include "fake-input-client-protocol.h"
#include "pointer-button.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

// pointer_motion_absolute came with version 3.
enum { ABSOLUTE_MOTION_VERSION = 3 };

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    struct org_kde_kwin_fake_input** input = data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
        version >= ABSOLUTE_MOTION_VERSION) {
        *input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface,
                                  ABSOLUTE_MOTION_VERSION);
    }
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: fake-input X Y [left|right]\n");
        return 2;
    }
    const int x = atoi(argv[1]);
    const int y = atoi(argv[2]);
    const char* action = argc == 4 ? argv[3] : "";
    const uint32_t button = pointer_button(action);

    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fake-input: no Wayland display\n");
        return 1;
    }
    struct org_kde_kwin_fake_input* input = NULL;
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &input);
    wl_display_roundtrip(display);
    if (!input) {
        fprintf(stderr, "fake-input: the compositor offers no fake input (version 3)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(input, "Larchwell tests", "clicks on the tray item");
    org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(x),
                                                    wl_fixed_from_int(y));
    wl_display_roundtrip(display);
    if (button) {
        // A press and a release apart, as from a hand.
        usleep(50 * 1000);
        org_kde_kwin_fake_input_button(input, button, WL_POINTER_BUTTON_STATE_PRESSED);
        wl_display_roundtrip(display);
        usleep(50 * 1000);
        org_kde_kwin_fake_input_button(input, button, WL_POINTER_BUTTON_STATE_RELEASED);
        wl_display_roundtrip(display);
    }
    org_kde_kwin_fake_input_destroy(input);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
