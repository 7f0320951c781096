// Bytes, keys and bits of the description as a message shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "compiler/keys.h"

// A character the reader met: 'x' for a visible one, "byte 0x1A" for any
// other, "the end of the file" for -1.
std::string shown_char(int c);

// A key in double quotes, escaped as escaped_text escapes it, and a long
// one cut short.
std::string shown_key(const char* text);

// The bytes [at, end) of the description, shown as shown_key shows a key
// but without quotes.
std::string shown_text(const uint8_t* text, size_t at, size_t end);

// A known key in double quotes.
std::string shown_scene_key(SceneKey key);

// A float in the fewest digits that read back as it: 0.5, 1e+39 as inf, nan.
std::string shown_float(float value);

// A colour index as a pixel shows it: "colour 2 (green)"; above 15, the
// low four bits it shows as too.
std::string shown_colour(unsigned colour);
