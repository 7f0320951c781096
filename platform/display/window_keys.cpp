/*
 * Sorts key symbols three ways: Escape, modifier and lock keys that count as no keystroke, and
 * everything else under one common code.
 */
#include "platform/display/window_keys.h"

#include <SDL.h>

#include "platform/keyboard.h"

int window_key_code(int32_t sym) {
    switch (sym) {
    case SDLK_ESCAPE: return KEY_ESC;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
    case SDLK_MODE: return WINDOW_NOT_A_KEY;
    default: return KEY_OTHER;
    }
}
