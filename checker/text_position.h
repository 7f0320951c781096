// Lines and columns of a scene description, for messages an editor can
// jump to: lines end at LF, and columns count bytes from 1 (a TAB is one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TextPosition {
    size_t line;
    size_t column;
};

// The offsets at which the lines of a text start.
struct LineIndex {
    std::vector<size_t> starts;
};

LineIndex index_lines(const uint8_t* text, size_t size);

// The line and column of the byte at `offset`; `size` is just past the last byte.
TextPosition position_at(const LineIndex& lines, size_t offset);
