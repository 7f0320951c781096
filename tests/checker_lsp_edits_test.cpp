// Places in a document and the edits of one change, against the plainest
// reading of the protocol: a place counted character by character from its
// line's start, and each edit applied to the text the one before left.
// The texts are made of the bytes where the counting can go wrong: line
// ends of every kind (a CR and an LF that meet once an edit is made),
// characters of two and four bytes, lines longer than the marks' span.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "checker/lsp_edits.h"
#include "checker/lsp_text.h"

namespace {

size_t character_bytes(const std::string& text, size_t i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

std::vector<size_t> plain_line_starts(const std::string& text) {
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') starts.push_back(i + 1);
    }
    return starts;
}

size_t plain_offset(const std::string& text, LspPosition p) {
    std::vector<size_t> starts = plain_line_starts(text);
    if (p.line >= starts.size()) return text.size();
    size_t i = starts[p.line];
    for (size_t units = 0; i < text.size() && text[i] != '\r' && text[i] != '\n' && units < p.character;) {
        size_t n = character_bytes(text, i);
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return i;
}

LspPosition plain_position(const std::string& text, size_t offset) {
    std::vector<size_t> starts = plain_line_starts(text);
    size_t line = 0;
    while (line + 1 < starts.size() && starts[line + 1] <= offset) ++line;
    size_t units = 0;
    for (size_t i = starts[line]; i < offset; i += character_bytes(text, i)) units += character_bytes(text, i) == 4 ? 2 : 1;
    return {line, units};
}

std::string plain_edited(std::string text, const std::vector<LspEdit>& edits) {
    for (const LspEdit& e : edits) {
        if (e.whole) {
            text = std::string(e.text);
            continue;
        }
        size_t from = plain_offset(text, e.start), to = plain_offset(text, e.end);
        if (to < from) std::swap(from, to);
        text.replace(from, to - from, e.text);
    }
    return text;
}

// Well-formed text of the pieces where counting goes wrong.
std::string random_text(std::mt19937& random, size_t pieces) {
    static const char* const PIECES[] = {"a", "b", " ", "\r", "\n", "\r\n", "\xC3\xA9", "\xF0\x9F\x99\x82", "{", "\"Sphere\""};
    std::string text;
    for (size_t i = 0; i < pieces; ++i) text += PIECES[random() % std::size(PIECES)];
    return text;
}

LspPosition random_place(std::mt19937& random, const std::string& text) {
    size_t lines = plain_line_starts(text).size();
    // Now and then past the last line, or past a line's end, as far as can be.
    size_t character = random() % 8 == 0 ? 1000 + random() % 10 : random() % 12;
    return {random() % (lines + 2), random() % 50 == 0 ? SIZE_MAX : character};
}

TEST(LanguageServerText, PlacesOnLongLinesAsOnShortOnes) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 40; ++trial) {
        // Lines of a few characters, then one of thousands of bytes.
        std::string text = random_text(random, 30) + std::string(static_cast<size_t>(trial) * 37, 'x') + random_text(random, 600);
        LspLines lines = lsp_lines(text);
        EXPECT_EQ(lines.starts, plain_line_starts(text));
        for (size_t offset = 0; offset <= text.size(); ++offset) {
            LspPosition got = lsp_position(text, lines, offset), want = plain_position(text, offset);
            ASSERT_EQ(got.line, want.line) << trial << " at " << offset;
            ASSERT_EQ(got.character, want.character) << trial << " at " << offset;
        }
        for (size_t line = 0; line < lines.starts.size() + 1; ++line)
            for (size_t character = 0; character < 700; character += 1 + character / 40)
                ASSERT_EQ(lsp_offset(text, lines, {line, character}), plain_offset(text, {line, character}))
                    << trial << " at " << line << ":" << character;
    }
}

TEST(LanguageServerEdits, AsEachAppliedToWhatTheOneBeforeLeft) {
    std::mt19937 random(11);
    enum Order { down, up, anywhere, runs };
    for (Order order : {down, up, anywhere, runs}) {
        for (int trial = 0; trial < 300; ++trial) {
            std::string text = random_text(random, 1 + random() % 60);
            std::vector<std::string> inserted;
            for (int i = 0; i < 12; ++i) inserted.push_back(random_text(random, random() % 4));
            std::vector<LspEdit> edits;
            std::string now = text;
            // Each edit made where the order says, in the text as it is then.
            LspPosition last{order == down ? 1000u : 0u, 0};
            for (size_t i = 0; i < inserted.size(); ++i) {
                LspPosition a = random_place(random, now), b = random_place(random, now);
                if (b.line < a.line || (b.line == a.line && b.character < a.character)) std::swap(a, b);
                bool going_down = order == down || (order == runs && (i / 4) % 2 == 0);
                if (order != anywhere) {
                    // Down: at or before the last start; up: at or after the last end.
                    if (going_down && (last.line < b.line || (last.line == b.line && last.character < b.character))) {
                        b = last;
                        if (last.line < a.line || (last.line == a.line && last.character < a.character)) a = b;
                    }
                    if (!going_down && (a.line < last.line || (a.line == last.line && a.character < last.character))) {
                        a = last;
                        if (b.line < a.line || (b.line == a.line && b.character < a.character)) b = a;
                    }
                }
                bool backwards = random() % 5 == 0;
                edits.push_back({random() % 40 == 0, backwards ? b : a, backwards ? a : b, inserted[i]});
                size_t from = edits.back().whole ? 0 : plain_offset(now, a);
                now = plain_edited(now, {edits.back()});
                last = plain_position(now, going_down ? from : from + inserted[i].size());
            }
            ASSERT_EQ(lsp_edited(text, edits), now) << "order " << order << ", trial " << trial;
        }
    }
}

TEST(LanguageServerEdits, ManyEditsInAnyOrderAreFewWalks) {
    // More edits than the pieces are kept in: the text is made whole again
    // now and then, and goes on from there.
    std::mt19937 random(5);
    std::string text = random_text(random, 3000);
    std::vector<std::string> inserted;
    std::vector<LspEdit> edits;
    std::string now = text;
    for (int i = 0; i < 4000; ++i) inserted.push_back(random_text(random, random() % 3));
    for (const std::string& with : inserted) {
        LspPosition a = random_place(random, now);
        LspPosition b = random() % 2 ? a : LspPosition{a.line, a.character + random() % 3};
        edits.push_back({false, a, b, with});
        now = plain_edited(now, {edits.back()});
    }
    size_t walks = 0;
    EXPECT_EQ(lsp_edited(text, edits, &walks), now);
    EXPECT_GT(walks, 2u);
    EXPECT_LT(walks, 20u);
}

TEST(LanguageServerEdits, ARunOfEditsDownOrUpIsOneWalk) {
    // Every line's first word changed, as a replace-all sends it from the
    // end up, and as one from the start down; then one whole-text change
    // among them: what came before it is dropped, not made, and the run
    // goes on after it.
    std::string text;
    for (int i = 0; i < 50; ++i) text += "\"Sphear\" 1 (0, 0, \xC3\xA9)\r\n";
    std::string fixed;
    for (int i = 0; i < 50; ++i) fixed += "\"Sphere\" 1 (0, 0, \xC3\xA9)\r\n";
    std::vector<LspEdit> down, up;
    for (size_t line = 50; line-- > 0;) down.push_back({false, {line, 1}, {line, 7}, "Sphere"});
    for (size_t line = 0; line < 50; ++line) up.push_back({false, {line, 1}, {line, 7}, "Sphere"});
    // Several on one line, going up, the text getting longer.
    for (size_t at = 0; at < 5; ++at) up.push_back({false, {49, 20 + 2 * at}, {49, 20 + 2 * at}, "+"});
    for (const auto& [edits, want] : {std::pair{down, fixed}, std::pair{up, plain_edited(text, up)}}) {
        size_t walks = 0;
        EXPECT_EQ(lsp_edited(text, edits, &walks), want);
        EXPECT_EQ(walks, 1u);
    }
    // A CR and an LF that meet, the CR before a place emptied: the lines
    // after them are fewer than the edit alone says.
    const std::string cr_then_lf = "a\rXb\nc";
    std::vector<LspEdit> meeting = {{false, {1, 0}, {1, 1}, ""}, {false, {1, 0}, {1, 0}, "\n"}, {false, {2, 0}, {2, 0}, "Z"}};
    EXPECT_EQ(lsp_edited(cr_then_lf, meeting), plain_edited(cr_then_lf, meeting));
    std::vector<LspEdit> with_whole = down;
    with_whole.insert(with_whole.begin() + 10, LspEdit{true, {}, {}, text});
    size_t walks = 0;
    EXPECT_EQ(lsp_edited(text, with_whole, &walks), plain_edited(text, with_whole));
    EXPECT_EQ(walks, 1u);
}

}  // namespace
