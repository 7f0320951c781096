/*
 * Converts editor positions to byte offsets and back through the table of line starts that
 * lsp_lines builds, so the table must come from the very text passed with it. Both directions walk
 * a single line one UTF-8 character at a time, counting UTF-16 units. A malformed byte counts as
 * one unit, just as the U+FFFD does that well_formed_utf8 puts in its place.
 */
#include "checker/lsp_text.h"

#include <algorithm>
#include <cstdint>

#include "platform/utf8.h"

namespace {

// The end of line `line`: its first line-end byte, or the end of the text.
size_t line_end(std::string_view text, const LspLines& lines, size_t line) {
    size_t end = line + 1 < lines.starts.size() ? lines.starts[line + 1] : text.size();
    if (end > lines.starts[line] && line + 1 < lines.starts.size()) {
        --end;  // the LF or the lone CR
        if (text[end] == '\n' && end > lines.starts[line] && text[end - 1] == '\r') --end;
    }
    return end;
}

}  // namespace

LspLines lsp_lines(std::string_view text) {
    LspLines lines;
    lines.starts.push_back(0);
    for (size_t i = 0; i < text.size(); ++i) {
        // Steps onto the LF of a CR LF so that the pair starts one new line, not two: "a\r\nb"
        // gives the starts 0 and 3.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\n' || text[i] == '\r') lines.starts.push_back(i + 1);
    }
    return lines;
}

LspPosition lsp_position(std::string_view text, const LspLines& lines, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = static_cast<size_t>(std::upper_bound(lines.starts.begin(), lines.starts.end(), offset) -
                                      lines.starts.begin()) - 1;
    size_t units = 0;
    for (size_t i = lines.starts[line]; i < offset;) {
        size_t n = std::max<size_t>(utf8_sequence_length(text, i), 1);
        units += n == 4 ? 2 : 1;  // past U+FFFF: a surrogate pair
        i += n;
    }
    return LspPosition{line, units};
}

size_t lsp_offset(std::string_view text, const LspLines& lines, LspPosition p) {
    if (p.line >= lines.starts.size()) return text.size();
    size_t end = line_end(text, lines, p.line);
    size_t i = lines.starts[p.line];
    // A position in the middle of a surrogate pair lands after the whole character: character 1
    // before a four-byte one moves 4 bytes.
    for (size_t units = 0; i < end && units < p.character;) {
        size_t n = std::max<size_t>(utf8_sequence_length(text, i), 1);
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return std::min(i, end);
}

std::string well_formed_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t n = utf8_sequence_length(bytes, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes, i, n);
            i += n;
        }
    }
    return out;
}
