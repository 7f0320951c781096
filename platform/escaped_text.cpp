#include "platform/escaped_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/utf8.h"

namespace {

void append_hex(std::string& out, uint8_t b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    out += hex;
}

// The length of the well-formed UTF-8 sequence of a character from U+00A0 up
// that starts `text`, or 0: the C1 controls (U+0080-U+009F) are controls,
// not characters to show.
size_t shown_character_length(std::string_view text) {
    size_t length = utf8_sequence_length(text, 0);
    bool c1 = length == 2 && static_cast<uint8_t>(text[0]) == 0xC2 && static_cast<uint8_t>(text[1]) < 0xA0;
    return c1 ? 0 : length;
}

}  // namespace

std::string escaped_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        auto b = static_cast<uint8_t>(bytes[i]);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += static_cast<char>(b);
            ++i;
        } else if (b == 0x1B) {
            out += "\\e";
            ++i;
        } else if (size_t length = b >= 0x80 ? shown_character_length(bytes.substr(i)) : 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            append_hex(out, b);
            ++i;
        }
    }
    return out;
}
