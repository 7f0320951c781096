// The compiled file's layout as the bytes lie in a file: every offset,
// size, bit and opcode written out here as numbers and bytes, not taken from
// the tables under test, since the viewer of an old file and the compiler of
// a new one must agree on them whatever the tables say.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/scene_format.h"
#include "test_support/float_bits.h"

namespace {

TEST(FormatLayout, HeaderBufferAndStacks) {
    EXPECT_EQ(FLAGS_AT, 0u);
    EXPECT_EQ(CAMERA_POSITION_AT, 2u);
    EXPECT_EQ(CAMERA_DIRECTION_AT, 14u);
    EXPECT_EQ(HEADER_SIZE, 26u);
    // The viewer reads the first 4096 bytes of a file and no more: the
    // program has what is left of them behind the header.
    EXPECT_EQ(FILE_BUFFER_SIZE, 4096u);
    EXPECT_EQ(MAX_PROGRAM_SIZE, 4070u);
    EXPECT_EQ(FLAG_BLINK, 0x0001u);
    EXPECT_EQ(BACKGROUND_SHIFT, 8u);
    EXPECT_EQ(BACKGROUND_MASK, 0x0F00u);
    // Five values, the ray point and four repetitions, the colour and four
    // saved ones.
    EXPECT_EQ(VALUE_STACK_CAPACITY, 5);
    EXPECT_EQ(POINT_STACK_CAPACITY, 5);
    EXPECT_EQ(MATERIAL_SLOTS, 5);
    EXPECT_EQ(SPHERE_RADIUS_AT, 2u);
    EXPECT_EQ(SPHERE_CENTRE_AT, 6u);
    EXPECT_EQ(CUBE_HALF_SIZE_AT, 2u);
    EXPECT_EQ(CUBE_CENTRE_AT, 14u);
    EXPECT_EQ(MATERIAL_COLOUR_AT, 2u);
}

TEST(FormatLayout, TheOpcodes) {
    struct Row {
        const char* name;
        uint16_t value;
        int size, pops, pushes, points;
        const char* operands;
    } rows[] = {
        {"OP_END", 0, 2, 0, 0, 0, ""},
        {"OP_SPHERE", 2, 18, 0, 0, 0, "fv"},
        {"OP_PUSH", 4, 2, 0, 1, 0, ""},
        {"OP_MODULUS", 6, 2, 0, 0, 1, ""},
        {"OP_MODULUS_END", 8, 2, 0, 0, -1, ""},
        // A combination takes its two entries and leaves the one it makes.
        {"OP_UNION", 10, 2, 2, 1, 0, ""},
        {"OP_CUBE", 12, 26, 0, 0, 0, "vv"},
        {"OP_MATERIAL", 14, 4, 0, 0, 0, "w"},
        {"OP_MATERIAL_END", 16, 2, 0, 0, 0, ""},
        {"OP_INTERSECTION", 18, 2, 2, 1, 0, ""},
    };
    ASSERT_EQ(OPCODE_COUNT, 10);
    for (int i = 0; i < 10; ++i) {
        const Row& r = rows[i];
        const OpcodeInfo& op = OPCODE_TABLE[i];
        EXPECT_EQ(std::string(op.name), r.name);
        EXPECT_EQ(op.value, r.value) << r.name;
        EXPECT_EQ(op.size, r.size) << r.name;
        EXPECT_EQ(op.value_pops, r.pops) << r.name;
        EXPECT_EQ(op.value_pushes, r.pushes) << r.name;
        EXPECT_EQ(op.point_change, r.points) << r.name;
        EXPECT_EQ(std::string(op.operands), r.operands) << r.name;
        EXPECT_EQ(opcode_info(r.value), &op) << r.name;
    }
    // Odd words, and even ones past the table, are no opcodes.
    for (int word : {1, 3, 17, 19, 20, 22, 0x100, 0xFFFE, 0xFFFF})
        EXPECT_EQ(opcode_info(static_cast<uint16_t>(word)), nullptr) << word;
}

TEST(FormatLayout, OperandSizes) {
    EXPECT_EQ(operand_size('f'), 4u);
    EXPECT_EQ(operand_size('v'), 12u);
    EXPECT_EQ(operand_size('w'), 2u);
    EXPECT_EQ(operand_size('x'), 0u);
    EXPECT_EQ(operand_size('F'), 0u);
}

// The check behind the table's static_assert, on tables that each say one
// thing wrong: it must refuse each of them, the first entry's fault as much
// as a later one's.
TEST(FormatLayout, TheConsistencyCheckRefusesATableThatSaysTwoThings) {
    struct Case {
        const char* what;
        OpcodeInfo table[3];
        bool consistent;
    } cases[] = {
        {"as the file has them", {{"A", 0, 2, 0, 0, 0, ""}, {"B", 2, 18, 0, 0, 0, "fv"}, {"C", 4, 4, 0, 0, 0, "w"}}, true},
        {"first at the wrong value", {{"A", 2, 2, 0, 0, 0, ""}, {"B", 2, 18, 0, 0, 0, "fv"}, {"C", 4, 4, 0, 0, 0, "w"}}, false},
        {"first of the wrong size", {{"A", 0, 4, 0, 0, 0, ""}, {"B", 2, 18, 0, 0, 0, "fv"}, {"C", 4, 4, 0, 0, 0, "w"}}, false},
        {"last at the wrong value", {{"A", 0, 2, 0, 0, 0, ""}, {"B", 2, 18, 0, 0, 0, "fv"}, {"C", 6, 4, 0, 0, 0, "w"}}, false},
        {"a size without its operand", {{"A", 0, 2, 0, 0, 0, ""}, {"B", 2, 14, 0, 0, 0, "fv"}, {"C", 4, 4, 0, 0, 0, "w"}}, false},
        // A letter that is no operand adds no bytes, and is refused for
        // itself: the size alone would not tell it.
        {"a letter that is no operand", {{"A", 0, 2, 0, 0, 0, "x"}, {"B", 2, 18, 0, 0, 0, "fv"}, {"C", 4, 4, 0, 0, 0, "w"}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(opcode_table_consistent(c.table, 3), c.consistent) << c.what;
}

// Words and floats lie lowest byte first on every host.
TEST(FormatLayout, LittleEndianBytes) {
    const uint8_t word[] = {0x34, 0x12};
    EXPECT_EQ(read_u16(word), 0x1234u);
    uint8_t out[12] = {};
    write_u16(out, 0xBEEF);
    EXPECT_EQ(out[0], 0xEF);
    EXPECT_EQ(out[1], 0xBE);

    // Exactly four bytes on the heap: a read of one byte more is caught by
    // the sanitizers.
    const std::vector<uint8_t> four = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(read_u32(four.data()), 0x12345678u);
    const std::vector<uint8_t> one = {0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(read_f32(one.data()), 1.0f);
    write_u32(out, 0xCAFEF00Du);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x0D, 0xF0, 0xFE, 0xCA}));
    write_f32(out, -2.5f);  // 0xC0200000
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x00, 0x00, 0x20, 0xC0}));

    const std::vector<uint8_t> vec = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x40, 0x40};
    Vec3 v = read_vec3(vec.data());
    EXPECT_EQ(bits_of(v.x), bits_of(1.0f));
    EXPECT_EQ(bits_of(v.y), bits_of(-2.0f));
    EXPECT_EQ(bits_of(v.z), bits_of(3.0f));
    write_vec3(out, {1.0f, -2.0f, 3.0f});
    EXPECT_EQ(std::vector<uint8_t>(out, out + 12), vec);

    // The swap between the host's order and the file's, either way: the
    // bytes of its result in memory are the file's.
    uint32_t w = little_endian(uint32_t{0x04030201u});
    uint8_t w_bytes[4];
    std::memcpy(w_bytes, &w, 4);
    EXPECT_EQ(std::vector<uint8_t>(w_bytes, w_bytes + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    uint64_t d = little_endian(uint64_t{0x0807060504030201u});
    uint8_t d_bytes[8];
    std::memcpy(d_bytes, &d, 8);
    EXPECT_EQ(std::vector<uint8_t>(d_bytes, d_bytes + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(FormatLayout, HeaderBytes) {
    // Blink on, background 3, camera at (1, -2, 3) looking along -z.
    const std::vector<uint8_t> bytes = {
        0x01, 0x03,                                                                    // flags 0x0301
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x40, 0x40,        // position
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0xBF,        // direction
    };
    const SceneHeader h = read_header(bytes.data());
    EXPECT_EQ(h.flags, 0x0301u);
    EXPECT_EQ(bits_of(h.camera_position.x), bits_of(1.0f));
    EXPECT_EQ(bits_of(h.camera_position.y), bits_of(-2.0f));
    EXPECT_EQ(bits_of(h.camera_position.z), bits_of(3.0f));
    EXPECT_EQ(bits_of(h.camera_direction.x), bits_of(0.0f));
    EXPECT_EQ(bits_of(h.camera_direction.y), bits_of(-0.0f));
    EXPECT_EQ(bits_of(h.camera_direction.z), bits_of(-1.0f));
    std::vector<uint8_t> out(26, 0xAA);
    write_header(out.data(), h);
    EXPECT_EQ(out, bytes);
}

TEST(FormatLayout, BackgroundBits) {
    struct Case {
        uint16_t flags;
        int background;
    } cases[] = {
        {0x0000, 0}, {0x0100, 1}, {0x0301, 3}, {0x0F00, 15}, {0x00FF, 0}, {0xF0FF, 0}, {0xFFFF, 15}, {0x1A00, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(background_of(c.flags), c.background) << c.flags;
}

// The first byte of a compiled file is 0 or 1; a description's is a blank
// or a quote, and an empty file is taken as compiled.
TEST(FormatLayout, StartsAsCompiledFile) {
    struct Case {
        std::string bytes;
        size_t size;
        bool compiled;
    } cases[] = {
        {std::string("\0", 1), 1, true},
        {"\x01", 1, true},
        {"\x02", 1, false},
        {"\"Sphere\"", 8, false},
        {" ", 1, false},
        // Only the first byte counts, and none when there is none.
        {std::string("\0\"", 2), 2, true},
        {std::string("\"\0", 2), 2, false},
        {"\"", 0, true},
    };
    for (const Case& c : cases) {
        const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(starts_as_compiled_file(p, c.size), c.compiled) << c.bytes;
    }
}

}  // namespace
