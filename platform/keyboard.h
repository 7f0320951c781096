// Keystrokes as the viewer reads them: Esc ends it and any other key draws
// the picture again, so a key is one of two codes. Every display delivers
// its keys in this form, so the start-up's loop is written once.
#pragma once

inline constexpr int KEY_ESC = 27;
inline constexpr int KEY_OTHER = 0;
