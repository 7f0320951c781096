// The compiled scene file: the one thing that passes from mossel to mosview.
//
// A flat little-endian layout: a 26-byte header (flags, camera position,
// camera direction) and then the scene program, a run of 16-bit opcode
// words each followed by its operands inline, ending with OP_END.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/bits_as.h"

struct Vec3 {
    float x, y, z;
};
static_assert(sizeof(Vec3) == 12, "Vec3 is three packed floats");

// The header as it lies in the file (offsets 0-25). Kept as plain fields;
// read_header/write_header do the byte layout, so there is no packing, and
// whoever reads or writes a header goes through them.
struct SceneHeader {
    uint16_t flags;
    Vec3 camera_position;
    Vec3 camera_direction;  // as stored: the viewer does not normalise it again
};

// The header's fields' offsets, one after the other with no gaps.
inline constexpr size_t FLAGS_AT = 0;
inline constexpr size_t CAMERA_POSITION_AT = 2;
inline constexpr size_t CAMERA_DIRECTION_AT = 14;
inline constexpr size_t HEADER_SIZE = 26;
static_assert(CAMERA_POSITION_AT == FLAGS_AT + 2 && CAMERA_DIRECTION_AT == CAMERA_POSITION_AT + sizeof(Vec3) &&
                  HEADER_SIZE == CAMERA_DIRECTION_AT + sizeof(Vec3),
              "flags, camera position, camera direction, packed");
inline constexpr size_t FILE_BUFFER_SIZE = 4096;
inline constexpr size_t MAX_PROGRAM_SIZE = FILE_BUFFER_SIZE - HEADER_SIZE;

inline constexpr uint16_t FLAG_BLINK = 0x0001;

inline constexpr unsigned BACKGROUND_SHIFT = 8;
inline constexpr uint16_t BACKGROUND_MASK = 0x0F00;

// The background colour the header's flags give.
constexpr uint8_t background_of(uint16_t flags) {
    return static_cast<uint8_t>((flags & BACKGROUND_MASK) >> BACKGROUND_SHIFT);
}

// The first byte of a compiled file is the low byte of flags, whose
// reserved bits mossel leaves clear, so it is 0 or 1; a scene description
// starts with a blank or a quote. An empty file is taken as compiled.
inline constexpr bool starts_as_compiled_file(const uint8_t* bytes, size_t size) {
    return size == 0 || bytes[0] <= FLAG_BLINK;
}

inline constexpr int VALUE_STACK_CAPACITY = 5;
inline constexpr int POINT_STACK_CAPACITY = 5;
inline constexpr int MATERIAL_SLOTS = 5;

// The one list of opcodes. Columns: name, value, instruction size in bytes,
// value-stack entries taken, value-stack entries left, point-stack change,
// and the operands after the opcode word, in order: f a float, v a Vec3,
// w a 16-bit word. The value of an opcode is the byte offset of its handler
// in a table of 16-bit entries, so it is twice the opcode's index.
#define MOS_OPCODES(X)                                \
    X(OP_END,          0, 2, 0, 0, 0, "")             \
    X(OP_SPHERE,       2, 18, 0, 0, 0, "fv")          \
    X(OP_PUSH,         4, 2, 0, 1, 0, "")             \
    X(OP_MODULUS,      6, 2, 0, 0, +1, "")            \
    X(OP_MODULUS_END,  8, 2, 0, 0, -1, "")            \
    X(OP_UNION,       10, 2, 2, 1, 0, "")             \
    X(OP_CUBE,        12, 26, 0, 0, 0, "vv")          \
    X(OP_MATERIAL,    14, 4, 0, 0, 0, "w")            \
    X(OP_MATERIAL_END,16, 2, 0, 0, 0, "")             \
    X(OP_INTERSECTION,18, 2, 2, 1, 0, "")

enum Opcode : uint16_t {
#define MOS_OPCODE_ENUM(name, value, size, pops, pushes, points, operands) name = value,
    MOS_OPCODES(MOS_OPCODE_ENUM)
#undef MOS_OPCODE_ENUM
};

struct OpcodeInfo {
    const char* name;
    uint16_t value;
    uint8_t size;
    uint8_t value_pops;
    uint8_t value_pushes;
    int8_t point_change;
    const char* operands;  // one letter an operand: f float, v Vec3, w word
};

inline constexpr OpcodeInfo OPCODE_TABLE[] = {
#define MOS_OPCODE_INFO(name, value, size, pops, pushes, points, operands) \
    {#name, value, size, pops, pushes, points, operands},
    MOS_OPCODES(MOS_OPCODE_INFO)
#undef MOS_OPCODE_INFO
};
inline constexpr int OPCODE_COUNT = static_cast<int>(std::size(OPCODE_TABLE));

// Bytes of one operand by its letter; 0 for a letter that is none.
inline constexpr size_t operand_size(char kind) {
    return kind == 'f' ? 4 : kind == 'v' ? 12 : kind == 'w' ? 2 : 0;
}

// Whether every entry of a table sits at its own value / 2 and its size is
// the opcode word and its operands, so that the list cannot say two things
// at once.
inline constexpr bool opcode_table_consistent(const OpcodeInfo* table, int count) {
    for (int i = 0; i < count; ++i) {
        const OpcodeInfo& op = table[i];
        size_t size = 2;
        for (const char* kind = op.operands; *kind; ++kind) {
            if (operand_size(*kind) == 0) return false;
            size += operand_size(*kind);
        }
        if (op.value != 2 * i || op.size != size) return false;
    }
    return true;
}
static_assert(opcode_table_consistent(OPCODE_TABLE, OPCODE_COUNT),
              "each opcode at value / 2, its size its word and operands");

// The entry for an opcode word, or nullptr when the word is not an opcode.
inline constexpr const OpcodeInfo* opcode_info(uint16_t word) {
    if (word % 2 != 0 || word / 2 >= OPCODE_COUNT) return nullptr;
    return &OPCODE_TABLE[word / 2];
}

// Operand offsets from the opcode word.
inline constexpr size_t SPHERE_RADIUS_AT = 2;
inline constexpr size_t SPHERE_CENTRE_AT = 6;
inline constexpr size_t CUBE_HALF_SIZE_AT = 2;
inline constexpr size_t CUBE_CENTRE_AT = 14;
inline constexpr size_t MATERIAL_COLOUR_AT = 2;

// The file's byte order is data, not the host's: its words and floats lie
// lowest byte first on every host. A 16-bit word is put together from its
// bytes; a 32-bit one (a float's bits) is moved whole, since the viewer
// reads its operands in place on every step, and has its bytes swapped
// where the host is big-endian, so that a little-endian host loads it as
// one plain move.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the host orders a word's bytes one way or the other");

// A word between the host's order and little-endian order, either way:
// nothing to do on a little-endian host, a byte swap on a big-endian one.
constexpr uint32_t little_endian(uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}
constexpr uint64_t little_endian(uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

inline uint16_t read_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t read_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return little_endian(v);
}
inline float read_f32(const uint8_t* p) { return bits_as<float>(read_u32(p)); }
inline Vec3 read_vec3(const uint8_t* p) {
    return Vec3{read_f32(p), read_f32(p + 4), read_f32(p + 8)};
}
inline void write_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void write_u32(uint8_t* p, uint32_t v) {
    v = little_endian(v);
    std::memcpy(p, &v, 4);
}
inline void write_f32(uint8_t* p, float f) { write_u32(p, bits_as<uint32_t>(f)); }
inline void write_vec3(uint8_t* p, Vec3 v) {
    write_f32(p, v.x);
    write_f32(p + 4, v.y);
    write_f32(p + 8, v.z);
}

// The first HEADER_SIZE bytes of a file.
inline SceneHeader read_header(const uint8_t* p) {
    return SceneHeader{read_u16(p + FLAGS_AT), read_vec3(p + CAMERA_POSITION_AT), read_vec3(p + CAMERA_DIRECTION_AT)};
}
inline void write_header(uint8_t* p, const SceneHeader& h) {
    write_u16(p + FLAGS_AT, h.flags);
    write_vec3(p + CAMERA_POSITION_AT, h.camera_position);
    write_vec3(p + CAMERA_DIRECTION_AT, h.camera_direction);
}
