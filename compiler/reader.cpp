#include "compiler/reader.h"

#include <cstdio>
#include <cstring>

#include "compiler/console.h"
#include "compiler/numbers.h"

// The blanks and digits of the "C" locale, whatever locale is in force.
static bool is_blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static bool is_digit(int c) { return c >= '0' && c <= '9'; }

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
    // %c writes the end of input (-1) as the byte 0xFF.
    std::printf("Expected %c, got %c\n", c, g);
    abnormal_end();
}

OwnedText read_key(InputStream& in) {
    int c = next_token_char(in);
    if (c < 0) return nullptr;
    if (c != '"') {
        unread_char(in);
        return nullptr;
    }
    TextBuffer text = text_start();
    for (;;) {
        text_make_room(text);
        int b = stream_getc(in);
        if (b < 0) return nullptr;  // the indicator is set: the input is exhausted
        text.data.get()[text.length] = static_cast<char>(b);
        if (b == '"') {
            text.data.get()[text.length] = '\0';
            return std::move(text.data);
        }
        ++text.length;
    }
}

float read_number(InputStream& in) {
    TextBuffer text = text_start();
    int c = next_token_char(in);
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
        if (!is_digit(b) && b != '.') {
            stream_ungetc(in, b);
            break;
        }
        ++text.length;
    }
    text.data.get()[text.length] = '\0';
    return nearest_float(number_text_value(text.data.get()));
}

void read_value(InputStream& in, Vec3& v) {
    std::memset(&v, 0, sizeof v);
    int c = next_token_char(in);
    if (c == '(') {
        float* component[3] = {&v.x, &v.y, &v.z};
        for (float* target : component) {
            *target = read_number(in);
            int s = next_token_char(in);
            if (s == ')') return;
            if (s != ',') abnormal_end();
        }
        return;
    }
    if (c >= 0) unread_char(in);
    v.x = read_number(in);
}

// Reads on to the character `close`, or to the end of the input.
static void skip_to(InputStream& in, int close) {
    for (;;) {
        int d = next_token_char(in);
        if (d < 0 || d == close) return;
    }
}

void skip_value(InputStream& in) {
    int c = next_token_char(in);
    if (is_digit(c)) {
        (void)read_number(in);
    } else if (c == '"') {
        skip_to(in, '"');
    } else if (c == '(') {
        skip_to(in, ')');
    } else if (c == '{') {
        long depth = 1;
        while (depth > 0) {
            int d = next_token_char(in);
            if (d < 0) return;
            if (d == '"') skip_to(in, '"');
            else if (d == '{') ++depth;
            else if (d == '}') --depth;
        }
    }
}
