#include "checker/source_excerpt.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t TAB_WIDTH = 8;
// A line longer than this shows a part of it, from a little before the finding.
constexpr size_t SHOWN_BYTES = 160;
constexpr size_t SHOWN_BEFORE = 60;
const std::string CUT = "...";

// A line of the text as it is shown, and for each of its bytes where its
// cells start; one more entry for the place past its end.
struct ShownLine {
    std::string cells;
    std::vector<size_t> column;  // display column of byte [first + i]
    size_t first;                // the first byte shown
};

void show_byte(ShownLine& s, uint8_t b) {
    s.column.push_back(s.cells.size());
    if (b == '\t') {
        s.cells.append(TAB_WIDTH - s.cells.size() % TAB_WIDTH, ' ');
    } else if (b >= 0x20 && b < 0x7F) {
        s.cells += static_cast<char>(b);
    } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "<%02x>", b);
        s.cells += hex;
    }
}

ShownLine shown_line(const uint8_t* text, size_t from, size_t to, bool cut_before, bool cut_after) {
    ShownLine s{cut_before ? CUT : "", {}, from};
    for (size_t i = from; i < to; ++i) show_byte(s, text[i]);
    s.column.push_back(s.cells.size());
    if (cut_after) s.cells += CUT;
    return s;
}

// The display column of byte `at` of the line (past its end: the end).
size_t column_of(const ShownLine& s, size_t at) {
    size_t i = std::min(at - std::min(at, s.first), s.column.size() - 1);
    return at < s.first ? 0 : s.column[i];
}

std::string gutter(size_t line) {
    char number[32];
    std::snprintf(number, sizeof number, "%5zu | ", line);
    return number;
}

}  // namespace

std::string source_excerpt(const uint8_t* text, size_t size, const LineIndex& lines, const Diagnostic& d) {
    TextPosition p = position_at(lines, d.at);
    size_t start = lines.starts[p.line - 1];
    size_t end = p.line < lines.starts.size() ? lines.starts[p.line] - 1 : size;  // at its LF
    if (end > start && text[end - 1] == '\r' && end < size) --end;               // a CR LF line end
    size_t from = start, to = end;
    if (to - from > SHOWN_BYTES) {
        from = std::max(start, std::min(d.at, end) - std::min(std::min(d.at, end) - start, SHOWN_BEFORE));
        to = std::min(end, from + SHOWN_BYTES);
    }
    ShownLine s = shown_line(text, from, to, from > start, to < end);
    std::string blank_gutter(gutter(p.line).size() - 2, ' ');
    blank_gutter += "| ";

    size_t caret_from = column_of(s, std::min(d.at, to));
    size_t caret_to = column_of(s, std::clamp(d.end, d.at, to));
    std::string caret(caret_from, ' ');
    caret += '^';
    if (caret_to > caret_from + 1) caret.append(caret_to - caret_from - 1, '~');

    std::string source = gutter(p.line) + s.cells;
    while (source.back() == ' ') source.pop_back();
    std::string excerpt = source + "\n" + blank_gutter + caret + "\n";
    // The fix's text where it goes, when that is on the line shown: its
    // first line, without its line end (LF or CR LF).
    if (d.fix && d.fix->at >= from && d.fix->at <= to) {
        const std::string& replacement = d.fix->replacement;
        ShownLine r = shown_line(reinterpret_cast<const uint8_t*>(replacement.data()), 0,
                                 std::min(replacement.find_first_of("\r\n"), replacement.size()), false, false);
        excerpt += blank_gutter + std::string(column_of(s, d.fix->at), ' ') + r.cells + "\n";
    }
    return excerpt;
}
