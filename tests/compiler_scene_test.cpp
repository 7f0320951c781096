#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/compile_memory.h"
#include "compiler/compile_scene.h"
#include "compiler/compile_stack.h"
#include "compiler/console.h"
#include "compiler/objects.h"
#include "compiler_test_support.h"

namespace {

// The compiled file of `text`, as bytes.
std::string compile_text(const std::string& text) {
    char* data = nullptr;
    size_t size = 0;
    OutputStream out;
    out.file = open_memstream(&data, &size);
    InputStream in = input_of(text);
    try {
        compile_scene(in, out);
    } catch (const CompileEnded&) {
        // A fatal end leaves the file unfinished, and nothing behind.
        std::fclose(out.file);
        std::free(data);
        throw;
    }
    EXPECT_EQ(output_close(out), 0);
    std::string bytes(data, size);
    std::free(data);
    return bytes;
}

// Expected bytes, built field by field.
struct Bytes {
    std::string s;
    Bytes& word(uint16_t w) {
        s += char(w & 0xFF);
        s += char(w >> 8);
        return *this;
    }
    Bytes& bits(uint32_t b) {
        for (int i = 0; i < 4; ++i) s += char((b >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& f(float v) { return bits(bits_of(v)); }
    Bytes& vec(float x, float y, float z) { return f(x).f(y).f(z); }
    Bytes& header(uint16_t flags, Vec3 p, Vec3 d) { return word(flags).vec(p.x, p.y, p.z).vec(d.x, d.y, d.z); }
    Bytes& sphere(float r, float x, float y, float z) { return word(OP_SPHERE).f(r).vec(x, y, z).word(OP_PUSH); }
    Bytes& cube(Vec3 h, Vec3 c) { return word(OP_CUBE).vec(h.x, h.y, h.z).vec(c.x, c.y, c.z).word(OP_PUSH); }
};

const Vec3 ORIGIN{0, 0, 0};
const Vec3 AHEAD{0, 0, -1};

std::string program_of(const std::string& compiled) { return compiled.substr(HEADER_SIZE); }

Vec3 direction_of(const std::string& compiled) {
    return read_vec3(reinterpret_cast<const uint8_t*>(compiled.data()) + 14);
}

uint16_t flags_of(const std::string& compiled) {
    return read_u16(reinterpret_cast<const uint8_t*>(compiled.data()));
}

}  // namespace

TEST(CompileScene, TargetedCameraBlinkAndAUnionInAMaterial) {
    std::string text =
        "\"Camera Position\" (0, 1, -4)\n"
        "\"Camera Target\" (0, 0, 0)\n"
        "\"Background\" 1\n"
        "\"Material\" 14 {\n"
        "  \"Union\" {\n"
        "    \"Sphere\" 1 (0, 0, 0)\n"
        "    \"Cube\" (0.5, 0.5, 0.5) (1.5, 0, 0)\n"
        "  }\n"
        "}\n"
        "\"CGA Blink\" 1\n";
    Bytes want;
    want.word(0x0101).vec(0, 1, -4).bits(0x00000000).bits(0xBE785B43).bits(0x3F785B43);
    want.word(OP_MATERIAL).word(14).sphere(1, 0, 0, 0).cube({0.5f, 0.5f, 0.5f}, {1.5f, 0, 0});
    want.word(OP_UNION).word(OP_MATERIAL_END).word(OP_END);
    std::string got = compile_text(text);
    EXPECT_EQ(got.size(), 84u);
    EXPECT_EQ(got, want.s);
    // The same text with CR LF line ends compiles to the same bytes.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(compile_text(crlf), want.s);
}

TEST(CompileScene, SphereInAMaterialIsFiftyFourBytes) {
    const unsigned char want[] = {
        0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x40,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBF, 0x0E, 0x00,
        0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x10, 0x00, 0x00, 0x00,
    };
    std::string got = compile_text("\"Camera Position\" (0, 0, 3) \"Background\" 1 \"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }");
    EXPECT_EQ(got, std::string(reinterpret_cast<const char*>(want), sizeof want));
}

TEST(CompileScene, NoObjectGivesHeaderAndEnd) {
    for (std::string text : {"", " \t\r\n", "\"Light\" 3 (1, 2) { \"Sphere\" }", "\"sphere\" 1 0 \"Sphere \" 1 0"}) {
        // The last two hold no object key: a block that follows another key is
        // its value, and keys match only whole and case-sensitively.
        EXPECT_EQ(compile_text(text), Bytes().header(0, ORIGIN, AHEAD).word(OP_END).s) << text;
    }
    EXPECT_EQ(compile_text("\"Background\" 2 \"CGA Blink\" 1"), Bytes().header(0x0201, ORIGIN, AHEAD).word(OP_END).s);
}

TEST(CompileScene, CameraDirection) {
    const uint32_t nan = 0xFFC00000u;
    struct Case {
        std::string text;
        uint32_t x, y, z;
    } cases[] = {
        {"", bits_of(0.0f), bits_of(0.0f), bits_of(-1.0f)},
        {"\"Camera Direction\" (0, 0, 2)", bits_of(0.0f), bits_of(0.0f), bits_of(1.0f)},
        {"\"Camera Direction\" 3", bits_of(1.0f), bits_of(0.0f), bits_of(0.0f)},
        {"\"Camera Direction\" (0, -1, 4)", 0x00000000u, 0xBE785B43u, 0x3F785B43u},
        {"\"Camera Direction\" (0, 0, 0)", nan, nan, nan},
        {"\"Camera Position\" (1, 2, 3) \"Camera Target\" (1, 2, 3)", nan, nan, nan},
        {"\"Camera Target\" (0, 0, 0) \"Camera Position\" (0, 1, -4)", 0x00000000u, 0xBE785B43u, 0x3F785B43u},
        {"\"Camera Target\" (5, 5, 5) \"Camera Direction\" (0, 2, 0)", bits_of(0.0f), bits_of(1.0f), bits_of(0.0f)},
        {"\"Camera Direction\" (0, 2, 0) \"Camera Target\" (0, 0, -7)", bits_of(0.0f), bits_of(0.0f), bits_of(-1.0f)},
        {"\"Camera Direction\" (1, 1, 1)", 0x3F13CD3Au, 0x3F13CD3Au, 0x3F13CD3Au},
        // The length overflows the float range, so every quotient is zero or, for inf/inf, a NaN.
        {"\"Camera Direction\" (0, 0, 1000000000000000000000000000000000000000)", bits_of(0.0f), bits_of(0.0f), nan},
        {"\"Camera Position\" (-300000000000000000000000000000000000000) \"Camera Target\" 300000000000000000000000000000000000000",
         nan, bits_of(0.0f), bits_of(0.0f)},
    };
    for (const Case& c : cases) {
        Vec3 d = direction_of(compile_text(c.text));
        EXPECT_EQ(bits_of(d.x), c.x) << c.text;
        EXPECT_EQ(bits_of(d.y), c.y) << c.text;
        EXPECT_EQ(bits_of(d.z), c.z) << c.text;
    }
}

TEST(CompileScene, FlagsFromBlinkAndBackground) {
    struct Case {
        std::string text;
        uint16_t flags;
    } cases[] = {
        {"\"CGA Blink\" 0.5", 0x0001},
        {"\"CGA Blink\" 0", 0x0000},
        {"\"CGA Blink\" -0", 0x0000},
        {"\"CGA Blink\" -", 0x0000},
        {"\"CGA Blink\" 0." + std::string(44, '0') + "1", 0x0001},  // the smallest denormal
        {"\"CGA Blink\" 1000000000000000000000000000000000000000", 0x0001},
        {"\"CGA Blink\" 1 \"CGA Blink\" 0", 0x0001},
        {"\"CGA Blink\" (0, 1, 1)", 0x0000},
        {"\"Background\" 3.7", 0x0300},
        {"\"Background\" 16", 0x0000},
        {"\"Background\" 17", 0x0100},
        {"\"Background\" 31", 0x0F00},
        {"\"Background\" -0.5", 0x0000},
        {"\"Background\" -1", 0x0F00},
        {"\"Background\" -17", 0x0F00},
        {"\"Background\" 1 \"Background\" 2", 0x0300},
        {"\"Background\" 2147483520", 0x0000},
        {"\"Background\" 2147483648", 0x0000},
        {"\"Background\" 1000000000000000000000000000000000000000", 0x0000},
        {"\"Background\" -1000000000000000000000000000000000000000", 0x0000},
        {"\"Background\" 2147483585", 0x0000},  // a float of 2^31: out of range
        {"\"Background\" 16777221", 0x0400},   // the float 16777220
    };
    for (const Case& c : cases) EXPECT_EQ(flags_of(compile_text(c.text)), c.flags) << c.text;
}

TEST(CompileScene, SettingsCountOnlyAtTheTopLevel) {
    std::string got = compile_text(
        "\"Union\" { \"Background\" 5 \"Camera Position\" (1, 2, 3) \"Sphere\" 1 0 \"CGA Blink\" 1 \"Cube\" 1 2 }"
        " \"Camera Position\" (0, 0, 3)");
    Bytes want;
    want.header(0, {0, 0, 3}, AHEAD).sphere(1, 0, 0, 0).cube({1, 0, 0}, {2, 0, 0}).word(OP_UNION).word(OP_END);
    EXPECT_EQ(got, want.s);
}

TEST(CompileScene, QuotedValueOfAnUnknownKeyIsReadAsTheNextKey) {
    EXPECT_EQ(flags_of(compile_text("\"Name\" \"Background\" 3")), 0x0300);
}

TEST(CompileObject, OperandsAndPostfixOrder) {
    struct Case {
        std::string text;
        std::string program;
    } cases[] = {
        {"\"Sphere\" (2, 3, 4) (0, 0, 5)", Bytes().sphere(2, 0, 0, 5).word(OP_END).s},
        {"\"Sphere\" 1 5", Bytes().sphere(1, 5, 0, 0).word(OP_END).s},
        {"\"Cube\" 1 (0, 0, 0)", Bytes().cube({1, 0, 0}, ORIGIN).word(OP_END).s},
        {"\"Sphere\"", Bytes().sphere(0, 0, 0, 0).word(OP_END).s},
        {"\"Modulus\" { \"Union\" { \"Sphere\" 1 0 \"Cube\" 1 0 } }",
         Bytes().word(OP_MODULUS).sphere(1, 0, 0, 0).cube({1, 0, 0}, ORIGIN).word(OP_UNION).word(OP_MODULUS_END).word(OP_END).s},
        {"\"Intersection\" { \"Cube\" 2 0 \"Sphere\" 3 0 }",
         Bytes().cube({2, 0, 0}, ORIGIN).sphere(3, 0, 0, 0).word(OP_INTERSECTION).word(OP_END).s},
        // Two objects at the top level: the second is never read.
        {"\"Sphere\" 1 0 \"Cube\" 1 0 }}} (", Bytes().sphere(1, 0, 0, 0).word(OP_END).s},
        // Settings, other keys with a value, stray numbers and lists are passed over.
        {"\"Camera Position\" (0, 1, -4) 7 (1, 2) \"sphere\" 1 \"Sphere \" 2 , \"Sphere\" 3 0",
         Bytes().sphere(3, 0, 0, 0).word(OP_END).s},
        {"\"Union\" { \"Light\" 5 \"Sphere\" 1 0 \"Cube\" 1 0 }",
         Bytes().sphere(1, 0, 0, 0).cube({1, 0, 0}, ORIGIN).word(OP_UNION).word(OP_END).s},
        // A block one object short finds its second child behind the block.
        {"\"Union\" { \"Sphere\" 1 0 } \"Sphere\" 2 0 }",
         Bytes().sphere(1, 0, 0, 0).sphere(2, 0, 0, 0).word(OP_UNION).word(OP_END).s},
    };
    for (const Case& c : cases) EXPECT_EQ(program_of(compile_text(c.text)), c.program) << c.text;
}

TEST(CompileObject, MaterialColours) {
    struct Case {
        std::string value;
        uint16_t colour;
    } cases[] = {
        {"3.9", 3},      {"-1", 255},    {"256", 0},       {"300", 44},     {"40000", 0},
        {"32767", 255},  {"-32768", 0},  {"-32769", 0},    {"-129", 127},   {"-0.9", 0},
        {"(5, 7)", 5},   {"1000000000000000000000000000000000000000", 0},
    };
    for (const Case& c : cases) {
        std::string got = program_of(compile_text("\"Material\" " + c.value + " { \"Sphere\" 1 0 }"));
        EXPECT_EQ(got, Bytes().word(OP_MATERIAL).word(c.colour).sphere(1, 0, 0, 0).word(OP_MATERIAL_END).word(OP_END).s)
            << c.value;
    }
}

TEST(CompileObject, NestingWellWithinTheLimit) {
    const int levels = 3000;
    std::string text;
    for (int i = 0; i < levels; ++i) text += "\"Modulus\" {";
    text += "\"Sphere\" 1 0";
    for (int i = 0; i < levels; ++i) text += "}";
    std::string program = program_of(compile_text(text));
    EXPECT_EQ(program.size(), levels * 4u + 20u + 2u);
}

// Every fatal end unwinds through one exception to where the compile began:
// mossel's driver then writes the lines and ends the process (its own tests
// run it), and the in-memory compile gives them here, with the place it
// stopped at. Ends in the settings pass and in the object compiler, from a
// list separator, a missing brace and the nesting limit.
TEST(FatalEnds, StatusLinesAndStoppingPlace) {
    const std::string too_deep = [] {
        std::string text;
        for (int i = 0; i < MAX_NESTING_DEPTH; ++i) text += "\"Material\" 1 {";
        return text;
    }();
    const int abnormal = MOSSEL_STATUS_ABNORMAL_END;
    const char* const ABNORMAL = "ABNORMAL TERMINATION\r\n";
    struct Case {
        std::string text;
        int status;
        std::string message;
        const char* console_line;
        size_t stopped_at;
    } cases[] = {
        // A list separator that is neither a comma nor a right parenthesis.
        {"\"Camera Position\" (1 2)", abnormal, "", ABNORMAL, 21},
        {"\"Camera Target\" (1; 2)", abnormal, "", ABNORMAL, 18},
        {"\"Camera Direction\" (1, 2", abnormal, "", ABNORMAL, 24},
        {"\"Sphere\" (", abnormal, "", ABNORMAL, 10},
        {"\"Sphere\" (1,", abnormal, "", ABNORMAL, 12},
        {"\"Union\" { \"Sphere\" 1 0 \"Cube\" (1, 2", abnormal, "", ABNORMAL, 35},
        // A brace missing where the object compiler needs one; the end of
        // the input shows as the byte 0xFF.
        {"\"Modulus\" x", abnormal, "Expected {, got x\n", ABNORMAL, 10},
        {"\"Material\" 2 \"Sphere\" 1 0", abnormal, "Expected {, got \"\n", ABNORMAL, 13},
        {"\"Union\" { \"Sphere\" 1 0", abnormal, "Expected }, got \xff\n", ABNORMAL, 22},
        {"\"Union\" { \"Sphere\" 1 0 \"Sphere\" 1 0 \"Sphere\" 1 0 }", abnormal, "Expected }, got \"\n", ABNORMAL,
         36},
        // MAX_NESTING_DEPTH blocks in blocks: the last one opens past the limit.
        {too_deep, MOSSEL_STATUS_STACK_OVERFLOW, "", "Stack Overflow!\r\n", too_deep.size() - 1},
    };
    for (const Case& c : cases) {
        const std::string shown = c.text.substr(0, 40);
        std::vector<uint8_t> out;
        CompileReport report;
        int status = -1;
        // As deep as the limit, on the stack mossel compiles on.
        auto compile = [&] { status = compile_in_memory(c.text.data(), c.text.size(), &out, nullptr, &report); };
        ASSERT_EQ(run_on_compile_stack(compile), 0);
        EXPECT_EQ(status, c.status) << shown;
        EXPECT_EQ(report.message, c.message) << shown;
        EXPECT_EQ(report.console_line, c.console_line) << shown;
        EXPECT_EQ(report.stopped_at, c.stopped_at) << shown;
    }
}
