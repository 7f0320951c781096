#include "platform/display/terminal_keys.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t ESC = 0x1B;

bool is_csi_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool is_csi_inner(uint8_t b) { return b >= 0x20 && b <= 0x3F; }

// The number of bytes of a UTF-8 character from its lead byte; 1 for a byte
// that cannot lead one, which is then a key of its own.
size_t utf8_length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

TerminalKey decode_utf8(const uint8_t* bytes, size_t count) {
    size_t want = utf8_length(bytes[0]);
    for (size_t i = 1; i < want; ++i) {
        if (i == count) return {KEY_OTHER, 0};
        // A broken character ends where it breaks; the byte after is a key.
        if (!is_continuation(bytes[i])) return {KEY_OTHER, i};
    }
    return {KEY_OTHER, want};
}

// ESC [ parameters final; the Linux console's function keys put a second
// '[' and one letter after the first.
TerminalKey decode_csi(const uint8_t* bytes, size_t count) {
    if (count < 3) return {KEY_OTHER, 0};
    if (bytes[2] == '[') return count < 4 ? TerminalKey{KEY_OTHER, 0} : TerminalKey{KEY_OTHER, 4};
    for (size_t i = 2; i < count; ++i) {
        if (is_csi_final(bytes[i])) return {KEY_OTHER, i + 1};
        // A byte that cannot be inside a sequence ends it unfinished.
        if (!is_csi_inner(bytes[i])) return {KEY_OTHER, i};
    }
    return {KEY_OTHER, 0};
}

TerminalKey decode_escape(const uint8_t* bytes, size_t count) {
    if (count < 2) return {KEY_OTHER, 0};
    switch (bytes[1]) {
    case '[': return decode_csi(bytes, count);
    case 'O': return count < 3 ? TerminalKey{KEY_OTHER, 0} : TerminalKey{KEY_OTHER, 3};
    // Esc pressed twice: the first one is a key by itself.
    case ESC: return {KEY_ESC, 1};
    default: {
        // Alt with a key: one key, and not an Esc.
        TerminalKey rest = bytes[1] < 0x80 ? TerminalKey{KEY_OTHER, 1} : decode_utf8(bytes + 1, count - 1);
        return rest.length == 0 ? rest : TerminalKey{KEY_OTHER, 1 + rest.length};
    }
    }
}

} // namespace

TerminalKey decode_terminal_key(const uint8_t* bytes, size_t count) {
    if (count == 0) return {KEY_OTHER, 0};
    uint8_t first = bytes[0];
    if (first == ESC) return decode_escape(bytes, count);
    if (first < 0x80) return {KEY_OTHER, 1};
    return decode_utf8(bytes, count);
}

TerminalKey finish_terminal_key(const uint8_t* bytes, size_t count) {
    TerminalKey key = decode_terminal_key(bytes, count);
    if (key.length != 0 || count == 0) return key;
    if (count == 1 && bytes[0] == ESC) return {KEY_ESC, 1};
    return {KEY_OTHER, count};
}

void key_buffer_add(KeyBuffer* buffer, const uint8_t* bytes, size_t count) {
    size_t room = sizeof buffer->bytes - buffer->count;
    size_t n = std::min(room, count);
    std::memcpy(buffer->bytes + buffer->count, bytes, n);
    buffer->count += n;
}

bool key_buffer_take(KeyBuffer* buffer, bool more_may_follow, int* code) {
    if (buffer->count == 0) return false;
    TerminalKey key = more_may_follow ? decode_terminal_key(buffer->bytes, buffer->count)
                                      : finish_terminal_key(buffer->bytes, buffer->count);
    // A full buffer that still holds no whole key never will.
    if (key.length == 0 && buffer->count == sizeof buffer->bytes) key = {KEY_OTHER, buffer->count};
    if (key.length == 0) return false;
    std::memmove(buffer->bytes, buffer->bytes + key.length, buffer->count - key.length);
    buffer->count -= key.length;
    *code = key.code;
    return true;
}
