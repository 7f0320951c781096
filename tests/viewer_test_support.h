// Helpers shared by the viewer tests: float bit patterns and scene files
// built byte by byte.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "format/scene_format.h"

inline uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

inline float from_bits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// A scene program written opcode by opcode, behind a header.
struct SceneBytes {
    std::vector<uint8_t> bytes;

    explicit SceneBytes(uint16_t flags = 0, Vec3 position = {0, 0, 0}, Vec3 direction = {0, 0, -1}) {
        bytes.resize(HEADER_SIZE);
        write_header(bytes.data(), SceneHeader{flags, position, direction});
    }
    SceneBytes& op(uint16_t word) {
        bytes.push_back(static_cast<uint8_t>(word));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
        return *this;
    }
    SceneBytes& f(float value) {
        uint8_t b[4];
        write_f32(b, value);
        bytes.insert(bytes.end(), b, b + 4);
        return *this;
    }
    SceneBytes& v(Vec3 value) { return f(value.x).f(value.y).f(value.z); }
    SceneBytes& sphere(float radius, Vec3 centre) { return op(OP_SPHERE).f(radius).v(centre).op(OP_PUSH); }
    SceneBytes& cube(Vec3 half_size, Vec3 centre) { return op(OP_CUBE).v(half_size).v(centre).op(OP_PUSH); }
    SceneBytes& material(uint16_t colour) { return op(OP_MATERIAL).op(colour); }
    SceneBytes& end() { return op(OP_END); }
};

// The 54-byte file: a sphere of radius 1 at the origin in colour 2, seen
// from (0, 0, 3) along -z, background 1.
inline std::vector<uint8_t> worked_example_file() {
    return SceneBytes(0x0100, {0, 0, 3}, {0, 0, -1})
        .material(2)
        .sphere(1.0f, {0, 0, 0})
        .op(OP_MATERIAL_END)
        .end()
        .bytes;
}
