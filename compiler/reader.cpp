/*
 * Turns the input's characters into keys, numbers and vectors, and drops values that are not
 * wanted. The routines skip blanks through next_token_char, choose by one character what to read,
 * and put back a character that belongs to the next token, so a call picks up where the last one
 * stopped. Text gathers in a TextBuffer, and steps are noted on the trace with their offsets.
 */
#include "compiler/reader.h"

#include <cstring>

#include "compiler/console.h"
#include "compiler/numbers.h"
#include "compiler/trace.h"

int next_token_char(InputStream& in) {
    for (;;) {
        int c = stream_getc(in);
        if (c < 0) return -1;
        if (!is_blank(c)) return c;
    }
}

void unread_char(InputStream& in) { stream_step_back(in); }

int expect_char(InputStream& in, int c) {
    int g = next_token_char(in);
    if (g == c) return c;
    trace_note(in, {.step = TraceStep::fatal, .at = offset_of_read(in), .byte = g, .expected = c});
    abnormal_end_expecting(c, g);
}

OwnedText read_key(InputStream& in) {
    int c = next_token_char(in);
    if (c < 0) return nullptr;
    if (c != '"') {
        unread_char(in);
        return nullptr;
    }
    size_t at = offset_of_read(in);
    TextBuffer text = text_start();
    for (;;) {
        // Room is made before the byte is read, and the closing quote's slot then takes the
        // terminator: a key of 7 bytes fills the first 8, and one of 8 grows the buffer to 16.
        text_make_room(text);
        int b = stream_getc(in);
        if (b < 0) {
            // The indicator is set: the input is exhausted.
            trace_note(in, {.step = TraceStep::key_cut, .at = at});
            return nullptr;
        }
        text.data.get()[text.length] = static_cast<char>(b);
        if (b == '"') {
            text.data.get()[text.length] = '\0';
            trace_note(in, {.step = TraceStep::key, .at = at, .end = in.position, .text = text.data.get()});
            return std::move(text.data);
        }
        ++text.length;
    }
}

float read_number(InputStream& in) {
    TextBuffer text = text_start();
    int c = next_token_char(in);
    size_t at = offset_of_read(in);
    if (c == '-') {
        text.data.get()[0] = '-';
        text.length = 1;
    } else {
        stream_ungetc(in, c);
    }
    for (;;) {
        text_make_room(text);
        int b = stream_getc(in);
        if (b < 0) break;
        text.data.get()[text.length] = static_cast<char>(b);
        // The byte that ends the number goes back to the stream, and the terminator overwrites its
        // slot. A blank ends it too, so "- 5" is read as a lone minus sign.
        if (!is_digit(b) && b != '.') {
            stream_ungetc(in, b);
            break;
        }
        ++text.length;
    }
    text.data.get()[text.length] = '\0';
    float number = number_text_float(text.data.get());
    trace_note(in, {.step = TraceStep::number, .at = at, .end = in.position, .number = number});
    return number;
}

void read_value(InputStream& in, Vec3& v) {
    // Cleared first, so a short list leaves zeros: "(1, 2)" gives (1, 2, 0).
    std::memset(&v, 0, sizeof v);
    int c = next_token_char(in);
    size_t at = offset_of_read(in);
    if (c == '(') {
        float* component[3] = {&v.x, &v.y, &v.z};
        for (int i = 0; i < 3; ++i) {
            *component[i] = read_number(in);
            int s = next_token_char(in);
            if (s == ')') {
                trace_note(in, {.step = TraceStep::value, .at = at, .end = in.position, .numbers = i + 1, .value = v});
                return;
            }
            if (s != ',') {
                trace_note(in, {.step = TraceStep::fatal, .at = offset_of_read(in), .byte = s, .expected = ','});
                abnormal_end();
            }
        }
        // A comma after the third number ends the list too: of "(1, 2, 3, 4)" the text after the
        // third comma stays unread.
        trace_note(in, {.step = TraceStep::value, .at = at, .end = in.position, .numbers = 3, .cut = true, .value = v});
        return;
    }
    if (c >= 0) unread_char(in);
    v.x = read_number(in);
    trace_note(in, {.step = TraceStep::value, .at = at, .end = in.position, .value = v});
}

// Reads on to the character `close`, or to the end of the input.
static void skip_to(InputStream& in, int close) {
    for (;;) {
        int d = next_token_char(in);
        if (d < 0 || d == close) return;
    }
}

// Reads on past the right brace that closes a block whose left brace was
// just read, or to the end of the input.
static void skip_block(InputStream& in) {
    long depth = 1;
    while (depth > 0) {
        int d = next_token_char(in);
        if (d < 0) return;
        // A quoted text is skipped whole, so a brace inside it does not change the depth.
        if (d == '"') skip_to(in, '"');
        else if (d == '{') ++depth;
        else if (d == '}') --depth;
    }
}

// The first character picks the way to skip. One that opens no value, such as a comma, is dropped
// alone, so a call moves on unless the input has ended.
void skip_value(InputStream& in) {
    int c = next_token_char(in);
    size_t at = offset_of_read(in);
    if (is_digit(c)) {
        (void)read_number(in);
    } else if (c == '"') {
        skip_to(in, '"');
    } else if (c == '(') {
        skip_to(in, ')');
    } else if (c == '{') {
        skip_block(in);
    }
    trace_note(in, {.step = TraceStep::skipped, .at = at, .end = in.position, .byte = c});
}
