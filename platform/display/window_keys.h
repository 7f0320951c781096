// A window's key presses as the viewer's key codes.
#pragma once

#include <cstdint>

// No keystroke at all: a modifier pressed by itself, as the keyboard
// service never reports one.
inline constexpr int WINDOW_NOT_A_KEY = -1;

// KEY_ESC for Escape, KEY_OTHER for every other key.
int window_key_code(int32_t sdl_keycode);
