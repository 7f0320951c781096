// Terminal input decoded as the viewer's keystrokes: a lone ESC is Esc,
// every escape sequence is one key with code 0, and nothing is lost or
// split when keys arrive together or in pieces.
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
    const KeyCase cases[] = {
        {"a letter", "x", {'x'}},
        {"Enter", "\r", {13}},
        {"Backspace as the keyboard service gives it", "\x7f", {8}},
        {"Esc alone", "\x1b", {27}},
        {"arrow (CSI)", "\x1b[A", {0}},
        {"arrow in application mode (SS3)", "\x1bOB", {0}},
        {"F5 with parameters", "\x1b[15~", {0}},
        {"Ctrl+Right", "\x1b[1;5C", {0}},
        {"Linux console F1", "\x1b[[A", {0}},
        {"Alt with a letter", "\x1bx", {0}},
        {"Esc pressed twice", "\x1b\x1b", {27, 27}},
        {"Esc then an arrow", "\x1b\x1b[D", {27, 0}},
        {"keys typed ahead", "ab\x1b[Bc", {'a', 'b', 0, 'c'}},
        {"a UTF-8 letter is one key", "\xc3\xa9z", {0, 'z'}},
        {"a broken UTF-8 letter", "\xc3z", {0, 'z'}},
        {"a stray continuation byte", "\x80z", {0, 'z'}},
        {"a sequence cut by a control byte", "\x1b[1\r", {0, 13}},
        {"an unfinished sequence after the wait", "\x1b[1;5", {0}},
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
    EXPECT_EQ(code, KEY_NO_CHARACTER);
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
    EXPECT_EQ(code, KEY_NO_CHARACTER);
    EXPECT_EQ(endless.count, 0u);
}

} // namespace
