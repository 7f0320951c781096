// Keys from a terminal's input bytes: escape sequences, UTF-8 characters
// and a lone Esc, each decoded into one of the viewer's key codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/keyboard.h"

// How long a terminal's ESC waits for the rest of an escape sequence: the
// bytes of one sequence arrive together, a person's next key comes later.
inline constexpr int ESCAPE_WAIT_MS = 50;

// One key decoded from the front of a terminal's input bytes.
struct TerminalKey {
    int code;       // KEY_ESC or KEY_OTHER
    size_t length;  // bytes it took; 0 when the bytes so far may be the start of a longer key
};

// Decodes the first key of the bytes: a plain byte, an escape sequence
// (CSI, SS3, Alt with a key) or a UTF-8 character is one key other than
// Esc, and ESC followed by nothing yet is incomplete.
TerminalKey decode_terminal_key(const uint8_t* bytes, size_t count);

// Decodes the first key of bytes after which no more will come: a lone ESC
// is Esc, and the incomplete start of a sequence is one other key.
TerminalKey finish_terminal_key(const uint8_t* bytes, size_t count);

// Bytes read from a terminal that have not yet made up a key.
struct KeyBuffer {
    uint8_t bytes[64];
    size_t count = 0;
};

// Appends bytes, dropping whatever no longer fits: a key is never longer
// than the buffer, so only a flood of keys loses some.
void key_buffer_add(KeyBuffer* buffer, const uint8_t* bytes, size_t count);

// Takes the first key from the buffer if it is complete, or, when no more
// bytes are coming (the escape wait ran out), whatever it starts with.
// False when the buffer is empty or holds only the start of a key.
bool key_buffer_take(KeyBuffer* buffer, bool more_may_follow, int* code);
