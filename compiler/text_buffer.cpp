/*
 * Allocates and grows the buffer with malloc and realloc, to match the free in its deleter.
 */
#include "compiler/text_buffer.h"

#include <new>

TextBuffer text_start() {
    TextBuffer text;
    text.data.reset(static_cast<char*>(std::malloc(TEXT_BUFFER_STEP)));
    if (!text.data) throw std::bad_alloc();
    text.room = TEXT_BUFFER_STEP;
    return text;
}

void text_make_room(TextBuffer& text) {
    if (text.length < text.room) return;
    size_t room = text.room + TEXT_BUFFER_STEP;
    char* grown = static_cast<char*>(std::realloc(text.data.get(), room));
    // The old block is still owned by `text` here; after a success realloc has disposed of it,
    // hence the release.
    if (!grown) throw std::bad_alloc();
    (void)text.data.release();
    text.data.reset(grown);
    text.room = room;
}
