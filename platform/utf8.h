// Well-formed UTF-8, byte by byte: for texts that must reach JSON, editors
// or a terminal as characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The length of the well-formed UTF-8 sequence at `at` (1 for an ASCII
// byte), or 0 when the bytes there are not one: cut short, overlong, a
// surrogate, or past U+10FFFF.
inline size_t utf8_sequence_length(std::string_view s, size_t at) {
    auto byte = [&](size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : uint8_t{0}; };
    uint8_t b = byte(at);
    if (b < 0x80) return at < s.size() ? 1 : 0;
    size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    uint8_t second = byte(at + 1);
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F) || (b == 0xF0 && second < 0x90) ||
        (b == 0xF4 && second > 0x8F))
        return 0;
    return n;
}
