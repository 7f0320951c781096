// Keystrokes as the viewer reads them: a character code, 27 for Esc and 0
// for a key that has none (arrows, function keys). Every display delivers
// its keys in this form, so the start-up's loop is written once.
#pragma once

inline constexpr int KEY_ESC = 27;
inline constexpr int KEY_NO_CHARACTER = 0;
inline constexpr int KEY_BACKSPACE = 8;  // what the keyboard service gives; terminals send 127
