#include "platform/display/window_keys.h"

#include <SDL.h>

#include "platform/keyboard.h"

int window_key_code(int32_t sym, uint16_t mod) {
    switch (sym) {
    case SDLK_ESCAPE: return KEY_ESC;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return '\r';
    case SDLK_BACKSPACE: return KEY_BACKSPACE;
    case SDLK_TAB: return '\t';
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
    default: break;
    }
    if (sym >= ' ' && sym <= '~') {
        bool capital = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
        if (capital && sym >= 'a' && sym <= 'z') return sym - 'a' + 'A';
        return sym;
    }
    return KEY_NO_CHARACTER;
}
