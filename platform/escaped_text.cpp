#include "platform/escaped_text.h"

#include <cstdint>
#include <cstdio>

namespace {

void append_hex(std::string& out, uint8_t b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    out += hex;
}

// The length of the well-formed UTF-8 sequence of a character from U+00A0 up
// that starts `text`, or 0: overlong forms, surrogates, code points past
// U+10FFFF and the C1 controls (U+0080-U+009F) are not shown as characters.
size_t shown_character_length(std::string_view text) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(0);
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || text.size() < length) return 0;
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    constexpr uint32_t least[] = {0, 0, 0xA0, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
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
