// The button a pointer client's command line names: "left", "right", else none (0: only move).
#pragma once

#include <linux/input-event-codes.h>
#include <stdint.h>
#include <string.h>

static inline uint32_t pointer_button(const char* action) {
    if (strcmp(action, "left") == 0)
        return BTN_LEFT;
    if (strcmp(action, "right") == 0)
        return BTN_RIGHT;
    return 0;
}
