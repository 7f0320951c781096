// The terminal while the viewer owns it: alternate screen, hidden cursor,
// keys unechoed one at a time. Whatever way the process ends or stops, the
// terminal is given back as it was. There is one terminal, so its state is
// process-wide, which is also what the signal handlers need.
#pragma once

#include <cstddef>
#include <string>

// The bytes that take over the screen and give it back.
inline constexpr const char TERMINAL_ENTER[] = "\x1b[?1049h\x1b[?25l";
inline constexpr const char TERMINAL_LEAVE[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Saves the terminal's settings, installs the signal handlers and takes the
// terminal over; false with the reason when input is not a terminal.
bool terminal_enter(int input_fd, int output_fd, std::string* error);

// Gives the terminal back and removes the handlers; harmless when not in.
void terminal_leave();

bool terminal_entered();

// Readable after a resize or a resume, so a wait for keys wakes for them.
int terminal_wake_fd();

// True once after a resize or a resume since the last call: the screen must
// be drawn anew.
bool terminal_take_redraw();

// The terminal's size in cells; false when it cannot be asked.
bool terminal_size(int* columns, int* rows);
