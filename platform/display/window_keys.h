// A window's key presses as the viewer's character codes.
#pragma once

#include <cstdint>

// No keystroke at all: a modifier pressed by itself, as the keyboard
// service never reports one.
inline constexpr int WINDOW_NOT_A_KEY = -1;

// Escape 27, Return 13, Backspace 8, Tab 9, a printable key its character
// (capital with Shift or Caps Lock), every other key 0.
int window_key_code(int32_t sdl_keycode, uint16_t sdl_modifiers);
