#include "checker/wording.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t SHOWN_BYTES = 40;

void append_visible(std::string& s, uint8_t b) {
    if (b >= 0x20 && b < 0x7F && b != '\\') {
        s += static_cast<char>(b);
    } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        s += hex;
    }
}

std::string shown_bytes(const uint8_t* bytes, size_t size) {
    std::string s;
    for (size_t i = 0; i < size && i < SHOWN_BYTES; ++i) append_visible(s, bytes[i]);
    if (size > SHOWN_BYTES) s += "...";
    return s;
}

}  // namespace

std::string shown_char(int c) {
    if (c < 0) return "the end of the file";
    if (c > 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", c);
    return text;
}

std::string shown_key(const char* text) {
    std::string s(1, '"');
    s += shown_bytes(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    s += '"';
    return s;
}

std::string shown_text(const uint8_t* text, size_t at, size_t end) { return shown_bytes(text + at, end - at); }

std::string shown_scene_key(SceneKey key) { return shown_key(scene_key_text(key)); }
