#include "checker/lsp_edits.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// The most pieces the edited text is kept in before it is made one text
// again: each edit walks the pieces, and making the text walks all of it,
// so that with as many pieces as the square root of its size, both take
// about as long over the edits of a message.
constexpr size_t FEWEST_PIECES = 1024;

size_t most_pieces(size_t size) {
    size_t root = 1;
    while (root * root < size) root *= 2;
    return std::max(FEWEST_PIECES, root);
}

// A text the pieces are cut from: the document as it was, or what an
// edit put in.
struct Source {
    std::string text;
    LspLines lines;
};

// Bytes [at, end) of a source, and what they hold on their own, counted as
// lsp_lines counts a text. A piece is never cut between a CR and the LF
// after it: no place in a text lies between the two, and the pieces are
// cut only at places. So its line ends are those of its source.
struct Piece {
    size_t source;
    size_t at, end;
    size_t breaks;  // line ends
    char first, last;
};

// The edited text: its pieces in order, and the sources they are cut from.
struct Pieces {
    std::vector<Source> sources;
    std::vector<Piece> list;
    size_t start_size = 0;  // of the text the pieces were last made from
    size_t walks = 0;
};

size_t line_starts_in(const LspLines& lines, size_t after, size_t upto) {
    auto starts = [&](size_t x) { return std::upper_bound(lines.starts.begin(), lines.starts.end(), x); };
    return static_cast<size_t>(starts(upto) - starts(after));
}

// Where the piece's k-th line end (from 1) ends, in its source.
size_t break_end(const Source& s, const Piece& p, size_t k) {
    size_t first = static_cast<size_t>(std::upper_bound(s.lines.starts.begin(), s.lines.starts.end(), p.at) -
                                       s.lines.starts.begin());
    return s.lines.starts[first + k - 1];
}

// Where the line end that ends at `end` starts, within the piece from `from`.
size_t break_start(const Source& s, size_t from, size_t end) {
    return end >= from + 2 && s.text[end - 2] == '\r' && s.text[end - 1] == '\n' ? end - 2 : end - 1;
}

// The start of the first line end at or after `from` in the piece, or its end.
size_t line_end_from(const Source& s, const Piece& p, size_t from) {
    if (line_starts_in(s.lines, from, p.end) > 0) {
        size_t next = *std::upper_bound(s.lines.starts.begin(), s.lines.starts.end(), from);
        return break_start(s, from, next);
    }
    return p.end;
}

size_t units_between(const Source& s, size_t from, size_t to) {
    return lsp_units_before(s.text, s.lines, to) - lsp_units_before(s.text, s.lines, from);
}

Piece make_piece(const Pieces& text, size_t source, size_t at, size_t end) {
    const Source& s = text.sources[source];
    Piece p{source, at, end, 0, s.text[at], s.text[end - 1]};
    p.breaks = line_starts_in(s.lines, at, end);
    return p;
}

void add_source(Pieces* text, std::string bytes, std::vector<Piece>* into, size_t before) {
    if (bytes.empty()) return;
    Source s{std::move(bytes), {}};
    s.lines = lsp_lines(s.text);
    text->sources.push_back(std::move(s));
    size_t source = text->sources.size() - 1;
    into->insert(into->begin() + static_cast<std::ptrdiff_t>(before),
                 make_piece(*text, source, 0, text->sources[source].text.size()));
}

std::string joined(const Pieces& text) {
    size_t size = 0;
    for (const Piece& p : text.list) size += p.end - p.at;
    std::string whole;
    whole.reserve(size);
    for (const Piece& p : text.list) whole.append(text.sources[p.source].text, p.at, p.end - p.at);
    return whole;
}

void start_from(Pieces* text, std::string whole) {
    text->sources.clear();
    text->list.clear();
    text->start_size = whole.size();
    add_source(text, std::move(whole), &text->list, 0);
}

// The offset in the edited text of a place in it, as lsp_offset finds it.
size_t offset_of(const Pieces& text, LspPosition place) {
    const std::vector<Piece>& list = text.list;
    size_t i = 0, before = 0, from = list.empty() ? 0 : list[0].at;
    // The start of the line: just past its line end before it.
    if (place.line > 0) {
        char context = 0;
        size_t seen = 0;
        for (;; before += list[i].end - list[i].at, context = list[i].last, ++i) {
            if (i == list.size()) return before;  // past the last line
            const Piece& p = list[i];
            // A CR before it and an LF starting it are one line end.
            size_t own = context == '\r' && p.first == '\n' ? 1 : 0;
            if (seen + p.breaks - own < place.line) {
                seen += p.breaks - own;
                continue;
            }
            from = break_end(text.sources[p.source], p, place.line - seen + own);
            if (from == p.end && p.last == '\r' && i + 1 < list.size() && list[i + 1].first == '\n') {
                before += p.end - p.at;
                from = list[++i].at + 1;
            }
            break;
        }
    }
    // Then the line's characters, across as many pieces as it runs on.
    size_t wanted = place.character;
    for (bool first = true; i < list.size(); before += list[i].end - list[i].at, ++i, first = false) {
        const Piece& p = list[i];
        const Source& s = text.sources[p.source];
        if (!first) from = p.at;
        size_t stop = line_end_from(s, p, from);
        size_t have = units_between(s, from, stop);
        if (wanted <= have || stop < p.end) {
            size_t units = lsp_units_before(s.text, s.lines, from) + std::min(wanted, have);
            return before + (lsp_units_offset(s.text, s.lines, units, from, stop) - p.at);
        }
        wanted -= have;
    }
    return before;
}

// The piece that starts at `offset` of the edited text, cut there if need be.
size_t cut_at(Pieces* text, size_t offset) {
    std::vector<Piece>& list = text->list;
    size_t before = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        size_t size = list[i].end - list[i].at;
        if (offset == before) return i;
        if (offset < before + size) {
            Piece p = list[i];
            size_t cut = p.at + (offset - before);
            list[i] = make_piece(*text, p.source, p.at, cut);
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, make_piece(*text, p.source, cut, p.end));
            return i + 1;
        }
        before += size;
    }
    return list.size();
}

bool before(LspPosition a, LspPosition b) { return a.line < b.line || (a.line == b.line && a.character < b.character); }

}  // namespace

std::string lsp_edited(std::string text, const std::vector<LspEdit>& edits, size_t* walks) {
    Pieces pieces;
    start_from(&pieces, std::move(text));
    for (const LspEdit& e : edits) {
        if (e.whole) {
            start_from(&pieces, std::string(e.text));
            continue;
        }
        LspPosition start = e.start, end = e.end;
        if (before(end, start)) std::swap(start, end);
        size_t from = offset_of(pieces, start), to = offset_of(pieces, end);
        size_t first = cut_at(&pieces, from);
        size_t last = cut_at(&pieces, to);
        pieces.list.erase(pieces.list.begin() + static_cast<std::ptrdiff_t>(first),
                          pieces.list.begin() + static_cast<std::ptrdiff_t>(last));
        add_source(&pieces, std::string(e.text), &pieces.list, first);
        if (pieces.list.size() > most_pieces(pieces.start_size)) {
            start_from(&pieces, joined(pieces));
            ++pieces.walks;
        }
    }
    if (walks) *walks = pieces.walks + 1;
    return joined(pieces);
}
