// The adapter's screen in the terminal the viewer was started from: the
// picture in half-block cells, its building rows while a slow frame draws,
// blink kept in time, keys read raw.
#pragma once

#include <string>

#include "platform/display/display.h"
#include "platform/display/display_timing.h"
#include "platform/display/terminal_picture.h"
#include "platform/display/terminal_keys.h"

struct TerminalDisplay {
    int input_fd = 0, output_fd = 1;
    ColourDepth depth = ColourDepth::ANSI_16;
    bool failed = false;
    bool could_not_open = false;  // failed before the terminal was taken over
    std::string error;            // why the terminal could not be used, when failed

    // What is on the terminal now, and where the picture lies on it.
    PictureLayout layout;
    TerminalCells shown;
    TerminalCells wanted;
    ProgressPace pace;
    KeyBuffer keys;
    int64_t escape_deadline_ms = 0;  // when a pending ESC stands alone
    CgaAdapter building;             // the rows of a frame finished so far
    ScreenImage screen;
    std::string out;  // one write's bytes
    std::string message;              // on the bottom line, when not empty
    bool message_changed = false;     // the screen must be drawn whole for it
};

// The colour depth comes from the environment (COLORTERM, TERM).
void terminal_display_init(TerminalDisplay* display, int input_fd, int output_fd);

// The terminal is taken over at the first drawing, so that a scene file
// that cannot be read leaves it untouched; Esc gives it back.
Display terminal_display(TerminalDisplay* display);

// Gives the terminal back if it is still taken.
void terminal_display_close(TerminalDisplay* display);
