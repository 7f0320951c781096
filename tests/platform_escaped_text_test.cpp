// Bytes from outside shown on a terminal: nothing in them reaches it as a
// control.
#include <gtest/gtest.h>

#include "platform/escaped_text.h"

namespace {

TEST(EscapedTextTest, ControlsAndMalformedBytesShowEscaped) {
    struct Case {
        std::string bytes, shown;
    } cases[] = {
        {"plain name.scene", "plain name.scene"},
        // A title set through a name, and a line end in one.
        {"t\x1b]0;pwned\a.scene", "t\\e]0;pwned\\x07.scene"},
        {"two\nlines\r", "two\\x0Alines\\x0D"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"del\x7f", "del\\x7F"},
        // The escape's own mark is escaped, so that "\e" in a name is not ESC.
        {"a\\e", "a\\x5Ce"},
        // Well-formed UTF-8 is a character; C1 controls in it (U+009B, the
        // one-byte CSI) are not.
        {"caf\xc3\xa9 \xe2\x96\x80 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x96\x80 \xf0\x9f\x98\x80"},
        {"\xc2\x9b" "2J", "\\xC2\\x9B2J"},
        {"\xc2\xa0", "\xc2\xa0"},
        // Lone and cut-short sequences, overlong forms, surrogates and code
        // points past U+10FFFF are bytes.
        {"\x9b" "2J", "\\x9B2J"},
        {"\xff", "\\xFF"},
        {"\xc3", "\\xC3"},
        {"\xe2\x96", "\\xE2\\x96"},
        {"\xc3;", "\\xC3;"},
        {"\xc0\xaf", "\\xC0\\xAF"},
        {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(escaped_text(c.bytes), c.shown) << c.shown;
}

}  // namespace
