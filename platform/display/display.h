// Where the adapter's screen goes. A display is a record of routines and
// their context; the viewer never knows which one shows its cells.
#pragma once

#include "platform/cga.h"

// What besides a key may end a wait for one: a descriptor that becomes
// readable, or a period that passes. Each time one of them comes, `changed`
// says whether the wait is over; it may read the descriptor.
struct DisplayWake {
    int fd = -1;           // none when negative
    int interval_ms = -1;  // none when negative
    void* context = nullptr;
    bool (*changed)(void* context) = nullptr;
};

// What wait_key gives when the wake ended the wait.
inline constexpr int DISPLAY_WOKEN = -1;

struct Display {
    void* context;
    // A frame is building up: rows_done rows from the top are finished.
    // Called often; a display draws at a rate of its own choosing.
    void (*show_progress)(void* context, const CgaAdapter* adapter, int rows_done);
    // The frame is finished: show it, keep blink time, and wait for a
    // keystroke; gives KEY_ESC or KEY_OTHER (platform/keyboard.h), or
    // DISPLAY_WOKEN when a wake (null for none) ended the wait.
    int (*wait_key)(void* context, const CgaAdapter* adapter, const DisplayWake* wake);
    // One line of words to show on the screen's bottom line from the next
    // showing on, in place of what is there; null for none.
    void (*show_message)(void* context, const char* line);
};
