// Terminal input decoded as the viewer's keystrokes: a lone ESC is Esc,
// every escape sequence is one other key, and nothing is lost or split when
// keys arrive together or in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/terminal_keys.h"

namespace {

const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Every key in the bytes, as if they had all arrived and no more follow.
std::vector<int> keys_of(const std::string& input) {
    KeyBuffer buffer;
    key_buffer_add(&buffer, bytes_of(input), input.size());
    std::vector<int> codes;
    for (int code; key_buffer_take(&buffer, false, &code);) codes.push_back(code);
    EXPECT_EQ(buffer.count, 0u);
    return codes;
}

struct KeyCase {
    const char* what;
    std::string input;
    std::vector<int> codes;
};

TEST(TerminalKeys, EachInputGivesItsKeys) {
    constexpr int ESC = KEY_ESC;
    constexpr int OTHER = KEY_OTHER;
    const KeyCase cases[] = {
        {"a letter", "x", {OTHER}},
        {"Enter", "\r", {OTHER}},
        {"Esc alone", "\x1b", {ESC}},
        {"arrow (CSI)", "\x1b[A", {OTHER}},
        {"arrow in application mode (SS3)", "\x1bOB", {OTHER}},
        {"F5 with parameters", "\x1b[15~", {OTHER}},
        {"Ctrl+Right", "\x1b[1;5C", {OTHER}},
        {"Linux console F1", "\x1b[[A", {OTHER}},
        {"Alt with a letter", "\x1bx", {OTHER}},
        {"Esc pressed twice", "\x1b\x1b", {ESC, ESC}},
        {"Esc then an arrow", "\x1b\x1b[D", {ESC, OTHER}},
        {"keys typed ahead", "ab\x1b[Bc", {OTHER, OTHER, OTHER, OTHER}},
        {"a UTF-8 letter is one key", "\xc3\xa9z", {OTHER, OTHER}},
        {"a broken UTF-8 letter", "\xc3z", {OTHER, OTHER}},
        {"a stray continuation byte", "\x80z", {OTHER, OTHER}},
        {"a sequence cut by a control byte", "\x1b[1\r", {OTHER, OTHER}},
        {"an unfinished sequence after the wait", "\x1b[1;5", {OTHER}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(keys_of(c.input), c.codes) << c.what;
}

TEST(TerminalKeys, TheStartOfAKeyWaitsForTheRest) {
    const char* starts[] = {"\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\xe2\x96", "\x1b[["};
    for (const char* start : starts) {
        std::string s = start;
        EXPECT_EQ(decode_terminal_key(bytes_of(s), s.size()).length, 0u) << "start " << s.size() << " bytes";
    }
}

TEST(TerminalKeys, AnArrowArrivingInPiecesIsStillOneKey) {
    KeyBuffer buffer;
    int code = -1;
    key_buffer_add(&buffer, bytes_of("\x1b"), 1);
    EXPECT_FALSE(key_buffer_take(&buffer, true, &code));
    key_buffer_add(&buffer, bytes_of("[C"), 2);
    ASSERT_TRUE(key_buffer_take(&buffer, true, &code));
    EXPECT_EQ(code, KEY_OTHER);
    EXPECT_FALSE(key_buffer_take(&buffer, true, &code));
}

TEST(TerminalKeys, AFloodKeepsWhatFitsAndNeverStalls) {
    KeyBuffer buffer;
    std::string flood(3 * sizeof buffer.bytes, 'q');
    key_buffer_add(&buffer, bytes_of(flood), flood.size());
    EXPECT_EQ(buffer.count, sizeof buffer.bytes);

    // A buffer full of one endless sequence gives it up as one key.
    KeyBuffer endless;
    std::string sequence = "\x1b[" + std::string(sizeof endless.bytes, '1');
    key_buffer_add(&endless, bytes_of(sequence), sequence.size());
    int code = -1;
    ASSERT_TRUE(key_buffer_take(&endless, true, &code));
    EXPECT_EQ(code, KEY_OTHER);
    EXPECT_EQ(endless.count, 0u);
}

} // namespace
