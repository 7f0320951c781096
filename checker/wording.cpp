/*
 * Words characters, keys, pieces of text, numbers and colours for use in messages. Keys and text
 * both go through shown_bytes, which caps their length and escapes them, so callers can pass on
 * what a scene holds without doing either.
 */
#include "checker/wording.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/escaped_text.h"

namespace {

constexpr size_t SHOWN_BYTES = 40;

// The first SHOWN_BYTES of the bytes, cut where a character starts.
std::string shown_bytes(const uint8_t* bytes, size_t size) {
    size_t shown = size;
    if (size > SHOWN_BYTES) {
        shown = SHOWN_BYTES;
        // Steps back over UTF-8 continuation bytes, at most three since a character has at most
        // four bytes. With a three-byte character starting at byte 39, the cut moves from 40 to
        // 39.
        for (int back = 0; back < 3 && (bytes[shown] & 0xC0) == 0x80; ++back) --shown;
    }
    std::string s = escaped_text(std::string_view(reinterpret_cast<const char*>(bytes), shown));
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

std::string shown_float(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char text[32];
    // Stops at the fewest digits that read back as the same float, so 0.1f gives "0.1" and not
    // "0.100000001". Nine digits are enough for every finite float.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

std::string shown_colour(unsigned colour) {
    // The names of the palette, as the guide gives them.
    static const char* const NAMES[16] = {"black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
                                          "dark grey", "light blue", "light green", "light cyan", "light red",
                                          "light magenta", "yellow", "white"};
    std::string shown = "colour " + std::to_string(colour);
    // The low four bits pick the name: 18 shows as 2, green.
    if (colour > 15) shown += ", which shows as " + std::to_string(colour & 15);
    return shown + " (" + NAMES[colour & 15] + ")";
}
