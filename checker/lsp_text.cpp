#include "checker/lsp_text.h"

#include <algorithm>
#include <cstdint>

#include "platform/utf8.h"

namespace {

// The bytes of the character at `i` (an ill-formed byte is one character),
// and the UTF-16 code units it takes: two past U+FFFF, a surrogate pair.
size_t character_size(std::string_view text, size_t i) {
    return static_cast<uint8_t>(text[i]) < 0x80 ? 1 : std::max<size_t>(utf8_sequence_length(text, i), 1);
}
size_t units_of(size_t bytes) { return bytes == 4 ? 2 : 1; }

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

// The code units of the characters that start before `offset` (all of
// the one it is inside).
size_t lsp_units_before(std::string_view text, const LspLines& lines, size_t offset) {
    size_t k = static_cast<size_t>(std::upper_bound(lines.mark_at.begin(), lines.mark_at.end(), offset) -
                                   lines.mark_at.begin()) - 1;
    size_t units = lines.mark_units[k];
    for (size_t i = lines.mark_at[k]; i < offset;) {
        size_t n = character_size(text, i);
        units += units_of(n);
        i += n;
    }
    return units;
}


size_t lsp_units_offset(std::string_view text, const LspLines& lines, size_t units, size_t from, size_t end) {
    // From the last mark not past the units, when it is past `from` (one
    // past `end` tells the place is there), or from `from`.
    size_t k = static_cast<size_t>(std::upper_bound(lines.mark_units.begin(), lines.mark_units.end(), units) -
                                   lines.mark_units.begin()) - 1;
    size_t i = from, counted = lsp_units_before(text, lines, from);
    if (lines.mark_at[k] > from) {
        i = lines.mark_at[k];
        counted = lines.mark_units[k];
    }
    while (i < end && counted < units) {
        size_t n = character_size(text, i);
        counted += units_of(n);
        i += n;
    }
    return std::min(i, end);
}

LspLines lsp_lines(std::string_view text) {
    LspLines lines;
    lines.starts.push_back(0);
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        if (i >= lines.mark_at.size() * LSP_MARK_SPAN) {
            lines.mark_at.push_back(i);
            lines.mark_units.push_back(units);
        }
        size_t n = character_size(text, i);
        units += units_of(n);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++units;
            ++n;
        }
        i += n;
        if (text[i - 1] == '\n' || text[i - 1] == '\r') lines.starts.push_back(i);
    }
    if (lines.mark_at.empty()) {
        lines.mark_at.push_back(0);
        lines.mark_units.push_back(0);
    }
    return lines;
}

LspPosition lsp_position(std::string_view text, const LspLines& lines, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = static_cast<size_t>(std::upper_bound(lines.starts.begin(), lines.starts.end(), offset) -
                                      lines.starts.begin()) - 1;
    return LspPosition{line, lsp_units_before(text, lines, offset) - lsp_units_before(text, lines, lines.starts[line])};
}

size_t lsp_offset(std::string_view text, const LspLines& lines, LspPosition p) {
    if (p.line >= lines.starts.size()) return text.size();
    size_t start = lines.starts[p.line];
    size_t units = lsp_units_before(text, lines, start);
    return lsp_units_offset(text, lines, units + std::min(p.character, SIZE_MAX - units), start,
                            line_end(text, lines, p.line));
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
