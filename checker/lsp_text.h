// A document as the Language Server Protocol places things in it: lines
// end at LF, CR LF or a lone CR, and a character is a UTF-16 code unit of
// the line. The document is kept as UTF-8; byte offsets are the checker's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct LspPosition {
    size_t line;
    size_t character;
};

// The offsets at which the lines of a text start; and, every
// LSP_MARK_SPAN bytes, the first character that starts there or after and
// the UTF-16 code units of the text before it, so that a character is
// counted from the mark before it rather than from its line's start: a
// place on a long line is found as soon as on a short one.
struct LspLines {
    std::vector<size_t> starts;
    std::vector<size_t> mark_at;
    std::vector<size_t> mark_units;
};

inline constexpr size_t LSP_MARK_SPAN = 256;

LspLines lsp_lines(std::string_view text);

// The position of byte `offset` (one inside a character: of that
// character's end).
LspPosition lsp_position(std::string_view text, const LspLines& lines, size_t offset);

// The byte offset of a position; past the end of its line: the line's end,
// past the last line: the end of the text.
size_t lsp_offset(std::string_view text, const LspLines& lines, LspPosition p);

// The code units of the characters that start before `offset` (all of
// the one it is inside).
size_t lsp_units_before(std::string_view text, const LspLines& lines, size_t offset);

// The first character's start at or after `from` before which the text
// holds `units` code units, or `end` when that comes first.
size_t lsp_units_offset(std::string_view text, const LspLines& lines, size_t units, size_t from, size_t end);

// The bytes with each one that is not part of well-formed UTF-8 replaced
// by U+FFFD, as an editor decodes a file.
std::string well_formed_utf8(std::string_view bytes);
