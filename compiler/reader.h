// The lexical layer of the compiler: blanks, quoted keys, numbers, lists of
// up to three numbers, quoted texts and braced blocks, read one character at
// a time from the input stream. Characters are ints: 0-255, or -1 at the end.
#pragma once

#include "compiler/input.h"
#include "compiler/text_buffer.h"
#include "format/scene_format.h"

// The blanks and digits of the "C" locale, whatever locale is in force.
inline bool is_blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The next character that is not a blank, or -1 at the end of the input.
int next_token_char(InputStream& in);

// Steps back over the character that was just read.
void unread_char(InputStream& in);

// Gives c when the next character that is not a blank is c; otherwise
// writes "Expected c, got g" and ends the compiler abnormally.
int expect_char(InputStream& in, int c);

// The next quoted key, owned by the caller, or none (null). None with the
// end-of-input indicator set: the input is exhausted (a key that the end
// cuts off counts as no key). None with it clear: the next token is not a
// key and has been stepped back.
OwnedText read_key(InputStream& in);

// An optional minus sign and a run of digits and points, as a float.
float read_number(InputStream& in);

// A single number n as (n, 0, 0), or a list of up to three numbers.
void read_value(InputStream& in, Vec3& v);

// Reads and drops one value of any kind, or one stray character.
void skip_value(InputStream& in);
