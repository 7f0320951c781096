// Where the adapter's screen goes. A display is a record of two routines and
// their context; the viewer never knows which one shows its cells.
#pragma once

#include "platform/cga.h"

struct Display {
    void* context;
    // A frame is building up: rows_done rows from the top are finished.
    // Called often; a display draws at a rate of its own choosing.
    void (*show_progress)(void* context, const CgaAdapter* adapter, int rows_done);
    // The frame is finished: show it, keep blink time, and wait for a
    // keystroke; gives its character code (KEY_ESC ends the viewer).
    int (*wait_key)(void* context, const CgaAdapter* adapter);
};
