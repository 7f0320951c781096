// The growing byte buffer that holds a key or the text of a number.
//
// Room starts at 8 bytes and grows by 8 whenever it is full and another byte
// is to be stored, contents kept. A failed allocation throws std::bad_alloc,
// which the driver turns into its out-of-memory message.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

inline constexpr size_t TEXT_BUFFER_STEP = 8;

struct FreeText {
    void operator()(char* p) const { std::free(p); }
};
using OwnedText = std::unique_ptr<char, FreeText>;

struct TextBuffer {
    OwnedText data;
    size_t room = 0;
    size_t length = 0;
};

TextBuffer text_start();

// Makes room for one more byte at position `length`.
void text_make_room(TextBuffer& text);
