/*
 * Indexes line starts in one pass, then finds an offset's line by binary search.
 */
#include "checker/text_position.h"

#include <algorithm>

LineIndex index_lines(const uint8_t* text, size_t size) {
    LineIndex lines;
    lines.starts.push_back(0);
    for (size_t i = 0; i < size; ++i)
        if (text[i] == '\n') lines.starts.push_back(i + 1);
    return lines;
}

TextPosition position_at(const LineIndex& lines, size_t offset) {
    auto after = std::upper_bound(lines.starts.begin(), lines.starts.end(), offset);
    size_t line = static_cast<size_t>(after - lines.starts.begin());
    return TextPosition{line, offset - lines.starts[line - 1] + 1};
}
