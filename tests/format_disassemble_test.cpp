/*
 * Checks how a compiled scene's bytes are turned into text: single instructions, whole program
 * listings, floats and the header. The scenes are built in memory with SceneBytes, whose bytes
 * begin with the 26-byte header, so the first instruction lies at offset 26. One pair of tests
 * looks at the decoded Instruction itself, the rest at exact strings, so a change of spacing or
 * wording in the formatter shows up here. Cut-off and unknown instructions are tried at each
 * level, because a listing has to stop at them.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "format/disassemble.h"
#include "test_support/float_bits.h"
#include "test_support/scene_bytes.h"

namespace {

// The offset counts from the start of the file, header included, so the default names the
// program's first instruction.
std::string format_at(const std::vector<uint8_t>& file, size_t offset = HEADER_SIZE) {
    return format_instruction(file.data(), file.size(), offset);
}

// Takes the file with its header still in front, which is why the rows asserted below start at 26.
std::string listing(const std::vector<uint8_t>& file) { return list_program(file.data(), file.size()); }

// Each file holds at most one instruction, and its text must match in full. The cut cases give the
// size of the file, not what is lacking: a cube's word and one float end at 26 + 2 + 4 = 32, where
// a whole cube would end at 52.
TEST(Disassemble, EachOpcodeWithItsOperands) {
    struct Case {
        std::vector<uint8_t> file;
        const char* text;
    } cases[] = {
        {SceneBytes().end().bytes, "OP_END"},
        {SceneBytes().sphere(0.5f, {1, -2, 3.25f}).bytes, "OP_SPHERE 0.5 (1, -2, 3.25)"},
        {SceneBytes().op(OP_PUSH).bytes, "OP_PUSH"},
        {SceneBytes().op(OP_MODULUS).bytes, "OP_MODULUS"},
        {SceneBytes().op(OP_MODULUS_END).bytes, "OP_MODULUS_END"},
        {SceneBytes().op(OP_UNION).bytes, "OP_UNION"},
        {SceneBytes().cube({0.1f, 50, 0}, {-0.0f, 1.1f, 7}).bytes, "OP_CUBE (0.1, 50, 0) (-0, 1.1, 7)"},
        // The whole word, though the viewer takes its low byte.
        {SceneBytes().material(0x0102).bytes, "OP_MATERIAL 258"},
        {SceneBytes().op(OP_MATERIAL_END).bytes, "OP_MATERIAL_END"},
        {SceneBytes().op(OP_INTERSECTION).bytes, "OP_INTERSECTION"},
        {SceneBytes().op(7).bytes, "0x0007 (not an opcode)"},
        {SceneBytes().op(20).bytes, "0x0014 (not an opcode)"},
        {SceneBytes().op(OP_CUBE).f(1).bytes, "OP_CUBE (operands cut off: the bytes end at 32)"},
        {SceneBytes().bytes, "(the bytes end at 26, before an opcode word)"},
        {std::vector<uint8_t>(27, 0), "(the bytes end at 27, before an opcode word)"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_at(c.file), c.text);
}

// A loop over a program moves on by `next` alone: past a whole instruction
// by its size, nowhere from one that is not whole.
TEST(Disassemble, DecodeGivesTheNextOffset) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        size_t next;  // from offset 26
        // Compared by address, so it must be the table's own entry. Operands cut off leave it set,
        // since the word was read; an unknown or cut word gives null.
        const OpcodeInfo* op;
    } cases[] = {
        {"sphere", SceneBytes().sphere(1, {0, 0, 0}).bytes, 44, opcode_info(OP_SPHERE)},
        {"cube", SceneBytes().cube({1, 1, 1}, {0, 0, 0}).bytes, 52, opcode_info(OP_CUBE)},
        {"material", SceneBytes().material(3).bytes, 30, opcode_info(OP_MATERIAL)},
        {"end", SceneBytes().end().bytes, 28, opcode_info(OP_END)},
        {"not an opcode", SceneBytes().op(11).v({1, 2, 3}).bytes, 26, nullptr},
        {"operands cut", SceneBytes().op(OP_CUBE).v({1, 2, 3}).bytes, 26, opcode_info(OP_CUBE)},
        {"word cut", std::vector<uint8_t>(27, 0), 26, nullptr},
    };
    for (const Case& c : cases) {
        const Instruction in = decode_instruction(c.file.data(), c.file.size(), HEADER_SIZE);
        EXPECT_EQ(in.next, c.next) << c.what;
        EXPECT_EQ(in.op, c.op) << c.what;
        // A whole instruction has at least its two-byte word, so `next` staying at the start can
        // only mean one that is not whole.
        EXPECT_EQ(is_whole(in), c.next != HEADER_SIZE) << c.what;
    }
    // An offset past the bytes altogether is cut off too, not read.
    EXPECT_TRUE(decode_instruction(nullptr, 0, HEADER_SIZE).word_cut);
}

// An instruction whose word is cut off says nothing of the bytes there: no
// word, no opcode, and no operands cut, however the byte left would read.
TEST(Disassemble, WordCutOffReadsNothing) {
    // Both bytes of a word are in the buffer, but the sizes passed below admit none or one of
    // them. Filled with 0xFF, a byte read past the size would show up in `word`, where zeros would
    // pass unnoticed.
    const std::vector<uint8_t> file(HEADER_SIZE + 2, 0xFF);
    for (size_t size : {HEADER_SIZE, HEADER_SIZE + 1}) {
        const Instruction in = decode_instruction(file.data(), size, HEADER_SIZE);
        EXPECT_TRUE(in.word_cut) << size;
        // Zero is also the value of OP_END, so `word` alone can't tell a cut from an end;
        // `word_cut` and the null `op` do.
        EXPECT_EQ(in.word, 0u) << size;
        EXPECT_EQ(in.op, nullptr) << size;
        EXPECT_FALSE(in.operands_cut) << size;
        EXPECT_EQ(in.offset, HEADER_SIZE) << size;
        EXPECT_EQ(in.next, HEADER_SIZE) << size;
    }
}

// A finite float is written with just enough digits to give the same bits back, and a NaN with its
// bits in hex, since "nan" alone would hide sign and payload.
TEST(Disassemble, FloatsReadBackToTheirBits) {
    const float nan_payload = from_bits(0x7FC00001);
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"},
        {-0.0f, "-0"},
        {1.05f, "1.05"},
        {FLT_MAX, "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {nan_payload, "nan(0x7FC00001)"},
        {from_bits(0xFFC00000), "nan(0xFFC00000)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_float(c.value), c.text);
        if (std::isfinite(c.value)) {
            // Bits are compared, not values, because -0 == 0 would let a lost sign pass.
            EXPECT_EQ(bits_of(std::strtof(c.text, nullptr)), bits_of(c.value)) << c.text;
        }
    }
    // Neighbouring floats, one bit apart: the first is the nearest to 1.1 and needs no more
    // digits, the second needs eight to be told from it.
    EXPECT_EQ(format_float(from_bits(0x3F8CCCCD)), "1.1");
    EXPECT_EQ(format_float(from_bits(0x3F8CCCCE)), "1.1000001");
}

// The depths in a row are those after its instruction: OP_PUSH already shows 1 value. The points
// start at 1. Offsets grow by the sizes: 26 + 4 = 30, then 30 + 18 = 48.
TEST(Disassemble, SphereFileListing) {
    EXPECT_EQ(listing(sphere_scene()),
              "offset  instruction                                  values points\n"
              "    26  OP_MATERIAL 2                                     0      1\n"
              "    30  OP_SPHERE 1 (0, 0, 0)                             0      1\n"
              "    48  OP_PUSH                                           1      1\n"
              "    50  OP_MATERIAL_END                                   1      1\n"
              "    52  OP_END                                            1      1\n");
}

// The depths come from the opcode list as they are, so a listing shows
// where a malformed program goes wrong; the listing ends where the bytes
// stop making instructions.
TEST(Disassemble, ListingEndsAndDepthsOfMalformedPrograms) {
    std::vector<uint8_t> nothing_to_intersect = SceneBytes().op(OP_INTERSECTION).op(OP_MODULUS_END).end().bytes;
    // OP_INTERSECTION takes two values and leaves one, so 0 - 2 + 1 = -1; OP_MODULUS_END brings
    // the points from 1 to 0. Neither stops the listing.
    EXPECT_EQ(listing(nothing_to_intersect),
              "offset  instruction                                  values points\n"
              "    26  OP_INTERSECTION                                  -1      1\n"
              "    28  OP_MODULUS_END                                   -1      0\n"
              "    30  OP_END                                           -1      0\n");
    std::string unknown = listing(SceneBytes().op(OP_MODULUS).op(9).end().bytes);
    EXPECT_NE(unknown.find("    28  0x0009 (not an opcode)\n"), std::string::npos) << unknown;
    // The scene does have an OP_END behind the unknown word, but with no size known for that word
    // the listing can't step over it.
    EXPECT_EQ(unknown.find("OP_END"), std::string::npos) << unknown;
    std::string no_end = listing(SceneBytes().op(OP_MODULUS).bytes);
    EXPECT_NE(no_end.find("    26  OP_MODULUS                                        0      2\n"
                          "    28  (the bytes end here, without OP_END)\n"),
              std::string::npos)
        << no_end;
    // The word and one float reach 26 + 2 + 4 = 32, short of the 44 a whole sphere needs. Such a
    // row ends after its text, without depths.
    std::string cut = listing(SceneBytes().op(OP_SPHERE).f(1).bytes);
    EXPECT_NE(cut.find("    26  OP_SPHERE (operands cut off: the bytes end at 32)\n"), std::string::npos) << cut;
    // Nothing after OP_END is listed.
    EXPECT_EQ(listing(SceneBytes().end().op(7).bytes).find("0x0007"), std::string::npos);
}

TEST(Disassemble, Header) {
    EXPECT_EQ(format_header(SceneHeader{0x0F01, {0.5f, -1, 3}, {0, 0, -1}}),
              "flags 0x0F01: blink on, background colour 15\n"
              "camera position (0.5, -1, 3)\n"
              "camera direction (0, 0, -1)\n");
    // Bits outside blink (0x0001) and background (0x0F00) are reported as reserved: 0xF5FE without
    // them leaves 0xF0FE. The 66 characters compared are just this first line, without its line
    // end.
    EXPECT_EQ(format_header(SceneHeader{0xF5FE, {0, 0, 0}, {0, 0, 0}}).substr(0, 66),
              "flags 0xF5FE: blink off, background colour 5, reserved bits 0xF0FE");
}

} // namespace
