// Compiled scene files built opcode by opcode, for the tests, the
// benchmarks and the fuzzers' regressions.
#pragma once

#include <cstdint>
#include <vector>

#include "format/scene_format.h"

// A scene program written instruction by instruction, behind a header.
// sphere() and cube() write the solid and its OP_PUSH, as the compiler does.
struct SceneBytes {
    std::vector<uint8_t> bytes;

    explicit SceneBytes(uint16_t flags = 0, Vec3 position = {0, 0, 0}, Vec3 direction = {0, 0, -1});
    SceneBytes& op(uint16_t word);
    SceneBytes& f(float value);
    SceneBytes& v(Vec3 value);
    SceneBytes& sphere(float radius, Vec3 centre);
    SceneBytes& cube(Vec3 half_size, Vec3 centre);
    SceneBytes& material(uint16_t colour);
    SceneBytes& end();
};

// The 54-byte file: a sphere of radius 1 at the origin in colour 2, seen
// from (0, 0, 3) along -z, background 1.
std::vector<uint8_t> sphere_scene();

// A heavy frame: a ground seen at a grazing angle, whose rays take hundreds
// of steps, through a program of 120 far spheres. The top rows show the
// ground (colour 2), the lower half the sky (1).
std::vector<uint8_t> grazing_scene();
