// Which display shows the picture when the command line asks for no file:
// the terminal when the viewer runs in one, else a window where there is a
// graphical session and the window display is built.
#pragma once

// NO_TERMINAL: neither standard input nor output is a terminal; OUTPUT_ and
// INPUT_NOT_TERMINAL: one of them is, and the other is not.
enum class DisplayChoice {
    TERMINAL,
    WINDOW,
    NONE,
    UNKNOWN_NAME,
    NO_TERMINAL,
    OUTPUT_NOT_TERMINAL,
    INPUT_NOT_TERMINAL,
    WINDOW_NOT_BUILT,
    NO_WINDOW_SYSTEM
};

struct DisplaySetting {
    const char* asked = nullptr;  // the --display value, or null
    bool input_is_terminal = false, output_is_terminal = false;
    const char* x_display = nullptr;  // $DISPLAY
    const char* wayland_display = nullptr;  // $WAYLAND_DISPLAY
    bool window_built = false;
};

DisplayChoice choose_display(const DisplaySetting* setting);

// One line that says why the choice is not a display, or null.
const char* display_choice_problem(DisplayChoice choice);
