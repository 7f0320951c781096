/*
 * Pins down how the scene reader splits its input into blanks, keys, numbers, values and skipped
 * values. Each test builds a stream from a literal text, makes one or more reads, then compares
 * both the result and the text left over. The leftover matters as much as the result, because the
 * next read begins exactly there. Floats are mostly compared by their bits, so rounding and the
 * sign of zero count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "compiler/reader.h"
#include "compiler_test_support.h"

using namespace std::string_literals;

TEST(NextTokenChar, SkipsExactlyTheSixBlanks) {
    InputStream in = input_of("\t\n\v\f\r x"s);
    EXPECT_EQ(next_token_char(in), 'x');
    // The end of the input reads as -1, and asking again after that gives -1 once more.
    EXPECT_EQ(next_token_char(in), -1);
    EXPECT_TRUE(stream_at_end(in));
    EXPECT_EQ(next_token_char(in), -1);

    // None of these bytes is a blank, not even 0xA0 or the control bytes. Byte 0xFF must come back
    // as 255, distinct from the -1 that means the end, hence the cast through unsigned char.
    for (std::string token : {"\x1a"s, "\0"s, "\x80"s, "\xa0"s, "\xff"s, "\x1c"s}) {
        InputStream t = input_of(" " + token);
        EXPECT_EQ(next_token_char(t), static_cast<unsigned char>(token[0])) << int(token[0]);
    }
}

TEST(ReadKey, ReadsEveryByteUpToTheNextQuote) {
    struct Case {
        std::string text, key, rest;
    } cases[] = {
        {"  \"Camera Position\" 1", "Camera Position", " 1"},
        {"\"\"x", "", "x"},
        {"\"a\r\n\tb\"", "a\r\n\tb", ""},
        {"\"\x1a\xff{}\"", "\x1a\xff{}", ""},
        {"\"a very long key that needs several rooms of eight\"", "a very long key that needs several rooms of eight", ""},
        {"\"12345678\"", "12345678", ""},
    };
    for (const Case& c : cases) {
        InputStream in = input_of(c.text);
        OwnedText key = read_key(in);
        ASSERT_TRUE(key) << c.text;
        EXPECT_EQ(std::string(key.get()), c.key);
        EXPECT_EQ(rest_of(in), c.rest);
        // Reading stops at the closing quote, so the indicator stays clear even when the key is
        // the last thing in the input.
        EXPECT_FALSE(stream_at_end(in));
    }
}

// An empty result has two meanings, and the end indicator tells them apart: clear here, where
// another token follows and is left for the next read, set when the input ran out.
TEST(ReadKey, NoKeyBeforeAnotherTokenStepsItBack) {
    InputStream in = input_of("  {\"Sphere\"}");
    EXPECT_FALSE(read_key(in));
    EXPECT_FALSE(stream_at_end(in));
    EXPECT_EQ(next_token_char(in), '{');
}

TEST(ReadKey, NoKeyAtTheEndSetsTheIndicator) {
    for (std::string text : {"", " \r\n", "\"Sphere", "\"Camera Position\" \"Back"}) {
        InputStream in = input_of(text);
        // Reads on until no key is left. The last text yields one whole key first, and only the
        // unclosed one behind it gives the empty result.
        OwnedText key = read_key(in);
        while (key) key = read_key(in);
        EXPECT_TRUE(stream_at_end(in)) << text;
    }
}

// A minus counts as a sign, a plus does not, and an exponent is left unread. A second point ends
// the value but not the reading: "1.2.3)" gives 1.2 and leaves only the parenthesis.
TEST(ReadNumber, ConvertsTheLongestNumberPrefix) {
    struct Case {
        std::string text;
        float value;
        std::string rest;
    } cases[] = {
        {".5", 0.5f, ""},
        {"5.", 5.0f, ""},
        {"  -2.5,", -2.5f, ","},
        {"1e3", 1.0f, "e3"},
        {"+1", 0.0f, "+1"},
        {"1.2.3)", 1.2f, ")"},
        {"12x", 12.0f, "x"},
        {"0.1", 0.1f, ""},
        {"1234567890123456789012345678901234567890", HUGE_VALF, ""},
        {"123456789012345678901234567890123456789", float(123456789012345678901234567890123456789.0), ""},
        {"0.0000000000000000000000000000000000000001", 1e-40f, ""},
        {"1000000000000000000000000000000000000000", HUGE_VALF, ""},
        {"-1000000000000000000000000000000000000000", -HUGE_VALF, ""},
        {"340282356779733661637539395458142568448", HUGE_VALF, ""},   // 2^128 - 2^103: the tie rounds up
        // Just below the tie, but the double nearest to it is the tie itself.
        {"340282356779733661637539395458142568447", HUGE_VALF, ""},
        {"340282350000000000000000000000000000000", 3.40282347e38f, ""},
        {"16777217", 16777216.0f, ""},  // ties to even
        {"16777219", 16777220.0f, ""},
        {"x", 0.0f, "x"},
        {"\"", 0.0f, "\""},
    };
    for (const Case& c : cases) {
        InputStream in = input_of(c.text);
        float value = read_number(in);
        // Compared by bits so that a neighbouring float fails. 16777217 lies halfway between the
        // floats 16777216 and 16777218 and must give the first.
        EXPECT_EQ(bits_of(value), bits_of(c.value)) << c.text << " gave " << value;
        EXPECT_EQ(rest_of(in), c.rest) << c.text;
    }
}

// A minus marks the zero as negative even when no digit follows it. In "- 5" the blank ends the
// number, so the result is -0 and not -5.
TEST(ReadNumber, SignOfZero) {
    struct Case {
        std::string text;
        bool negative;
    } cases[] = {
        {"-", true}, {"-.", true}, {"-..", true}, {"-0", true}, {"-0.00", true}, {"- 5", true},
        {".", false}, {"", false}, {"0", false}, {"0.0000000000000000000000000000000000000000", false},
        {"-0.0000000000000000000000000000000000000000", true},
    };
    for (const Case& c : cases) {
        InputStream in = input_of(c.text);
        float value = read_number(in);
        EXPECT_EQ(value, 0.0f) << c.text;
        // The comparison above takes 0 and -0 as equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(value), c.negative) << c.text;
    }
}

// Running into the end while looking for another digit must not spoil the number already gathered.
TEST(ReadNumber, EndRightAfterTheLastDigit) {
    InputStream in = input_of("42");
    EXPECT_EQ(read_number(in), 42.0f);
    EXPECT_EQ(next_token_char(in), -1);
    EXPECT_TRUE(stream_at_end(in));
}

// A bare number fills x alone. A list closes early at a right parenthesis, or ends after its third
// number and the one separator behind it, so "(1, 2, 3, 4)" leaves " 4)".
TEST(ReadValue, TableOfTexts) {
    const float nz = -0.0f;
    struct Case {
        std::string text;
        Vec3 v;
        std::string rest;
    } cases[] = {
        {"(1, 2, 3)", {1, 2, 3}, ""},
        {" ( 1 ,2\t,\n3 ) ", {1, 2, 3}, " "},
        {"(1)", {1, 0, 0}, ""},
        {"(4, 5)", {4, 5, 0}, ""},
        {"()", {0, 0, 0}, ""},
        {"(1, 2, 3, 4)", {1, 2, 3}, " 4)"},
        {"7 ", {7, 0, 0}, " "},
        {"-2.5}", {-2.5f, 0, 0}, "}"},
        {"12x", {12, 0, 0}, "x"},
        {"- 5", {nz, 0, 0}, " 5"},
        {"x", {0, 0, 0}, "x"},
        {"", {0, 0, 0}, ""},
        {"   ", {0, 0, 0}, ""},
        {"(-, .5, 1.2.3)", {nz, 0.5f, 1.2f}, ""},
    };
    for (const Case& c : cases) {
        InputStream in = input_of(c.text);
        // Filled with nines to show that components missing from the text are set to zero, not
        // left alone: "(4, 5)" must give z = 0.
        Vec3 v{9, 9, 9};
        read_value(in, v);
        EXPECT_EQ(bits_of(v.x), bits_of(c.v.x)) << c.text;
        EXPECT_EQ(bits_of(v.y), bits_of(c.v.y)) << c.text;
        EXPECT_EQ(bits_of(v.z), bits_of(c.v.z)) << c.text;
        EXPECT_EQ(rest_of(in), c.rest) << c.text;
    }
}

// A list ends at the first right parenthesis, even a nested or quoted one, whereas a block counts
// its inner braces and ignores quoted ones. A single digit takes the number after it along: "7 8
// x" leaves " x", but "12 8" leaves " 8". Anything left open runs to the end of the input.
TEST(SkipValue, DropsOneValueOfEachKind) {
    struct Case {
        std::string text, rest;
    } cases[] = {
        {"7 8 x", " x"},
        {"7 -8 x", " x"},
        {"12 8", " 8"},
        {"-5", "5"},
        {".5", "5"},
        {"\"a } b\" 1", " 1"},
        {"(1, (2), 3) 4", ", 3) 4"},
        {"(\"a)\" b)", "\" b)"},
        {"{ \"}\" { { } } \"{\" } 5", " 5"},
        {"} 1", " 1"},
        {") 1", " 1"},
        {", 1", " 1"},
        {"x1", "1"},
        {std::string("\0a", 2), "a"},
        {"", ""},
        {"\"open", ""},
        {"(1, 2", ""},
        {"{ { }", ""},
        {"{ \"}", ""},
    };
    for (const Case& c : cases) {
        InputStream in = input_of(c.text);
        skip_value(in);
        EXPECT_EQ(rest_of(in), c.rest) << c.text;
    }
}

// One call per level would exhaust an ordinary stack at a million levels. The x left over shows
// that the matching brace was found, not merely the end.
TEST(SkipValue, DeepBlockNeedsNoRecursion) {
    std::string text(1000000, '{');
    text += std::string(1000000, '}') + "x";
    InputStream in = input_of(text);
    skip_value(in);
    EXPECT_EQ(rest_of(in), "x");
}

TEST(ExpectChar, SkipsBlanksBeforeTheCharacter) {
    InputStream in = input_of(" \r\n {x");
    // The awaited character is returned and also consumed, so the rest starts right behind it.
    EXPECT_EQ(expect_char(in, '{'), '{');
    EXPECT_EQ(rest_of(in), "x");
}
