/*
 * Turns the gathered settings into one DisplayChoice, and a choice that is no display into a line
 * of advice. An explicit request is judged on its own; without one the terminal comes before the
 * window, and when neither will do the answer names the stream at fault. No state is kept and no
 * environment read here, so the result depends on the DisplaySetting alone.
 */
#include "platform/display/choose_display.h"

#include <cstring>

namespace {

// A variable set to nothing counts the same as one not set.
bool present(const char* value) { return value && *value; }

// Why the terminal cannot show the picture: which of input and output is
// not one. `neither` is the answer when both are not.
DisplayChoice terminal_missing(const DisplaySetting* s, DisplayChoice neither) {
    // Callers come here only when at least one stream is no terminal, so a terminal on input means
    // that output is the one lacking.
    if (s->input_is_terminal) return DisplayChoice::OUTPUT_NOT_TERMINAL;
    if (s->output_is_terminal) return DisplayChoice::INPUT_NOT_TERMINAL;
    return neither;
}

} // namespace

DisplayChoice choose_display(const DisplaySetting* s) {
    bool terminal = s->input_is_terminal && s->output_is_terminal;
    bool window_system = present(s->x_display) || present(s->wayland_display);
    if (s->asked) {
        if (std::strcmp(s->asked, "terminal") == 0)
            return terminal ? DisplayChoice::TERMINAL : terminal_missing(s, DisplayChoice::NO_TERMINAL);
        if (std::strcmp(s->asked, "window") != 0) return DisplayChoice::UNKNOWN_NAME;
        // Checked before the window system, since setting DISPLAY would not help a build that has
        // no window.
        if (!s->window_built) return DisplayChoice::WINDOW_NOT_BUILT;
        return window_system ? DisplayChoice::WINDOW : DisplayChoice::NO_WINDOW_SYSTEM;
    }
    if (terminal) return DisplayChoice::TERMINAL;
    if (window_system && s->window_built) return DisplayChoice::WINDOW;
    // With piped input, output on a terminal and no usable window this gives INPUT_NOT_TERMINAL;
    // NONE is left for when both streams lack one.
    return terminal_missing(s, DisplayChoice::NONE);
}

const char* display_choice_problem(DisplayChoice choice) {
    switch (choice) {
    case DisplayChoice::TERMINAL:
    case DisplayChoice::WINDOW: return nullptr;
    case DisplayChoice::NONE:
        return "no terminal and no window to show the picture in; use --png FILE to write it to a file";
    case DisplayChoice::UNKNOWN_NAME: return "--display takes terminal or window";
    case DisplayChoice::NO_TERMINAL:
        return "--display terminal needs a terminal on standard input and output; use --png FILE instead";
    case DisplayChoice::OUTPUT_NOT_TERMINAL:
        return "standard output is not a terminal, so the picture cannot be shown on it; "
               "use --png - to write it there as PNG, or --png FILE";
    case DisplayChoice::INPUT_NOT_TERMINAL:
        return "standard input is not a terminal, so no key can be read from it; "
               "run mosview with its input from the terminal, or use --png FILE";
    case DisplayChoice::WINDOW_NOT_BUILT:
        return "this mosview was built without the window display (SDL2); use --display terminal or --png FILE";
    case DisplayChoice::NO_WINDOW_SYSTEM:
        return "--display window needs DISPLAY or WAYLAND_DISPLAY set; use --png FILE instead";
    }
    // Reached only by a value outside the enumerators, as the switch names each of them.
    return nullptr;
}
