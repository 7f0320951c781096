// Scene files for the benchmarks, built byte by byte, and a hand-written
// distance function for one of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/scene_format.h"
#include "viewer/interpreter.h"

struct NamedScene {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The bench scenes beside sphere_scene() (test_support/scene_bytes.h), the
// 54-byte sphere in colour 2:

// A few objects, like the examples: a ball and a block on a floor.
std::vector<uint8_t> simple_scene();
// A lattice of balls and bars under OP_MODULUS, cut to a slab and seen
// from just above it, so that many rays graze and run long.
std::vector<uint8_t> field_scene();
// Close to the 4070-byte limit: four nested OP_MODULUS around a union
// whose value-stack need is 5.
std::vector<uint8_t> big_scene();

// The bench scenes (grazing_scene of test_support/scene_bytes.h among
// them), and beside them files that reach the corners of the drawing rules
// (NaN cameras, deep materials, unmatched OP_MATERIAL_END, colours above
// 15, huge and infinite points): the set whose cells must not change while
// the drawing core is made faster.
std::vector<NamedScene> bench_scenes();
std::vector<NamedScene> corner_scenes();

// The compiled examples in a folder (the build's examples/), each named
// after its file, less any that is a bench scene byte for byte.
std::vector<NamedScene> example_scenes(const std::string& folder);

// A bench scene by name, or a compiled file by its path (one with a '/');
// false when there is neither.
bool find_scene(const std::string& name_or_path, NamedScene* out);

// The field scene's program written out in C++ by hand, and the big
// scene's generated from its bytes (mosview_bench_native): the same
// operations on the same values in the same order, rounded where the
// program stores, in straight-line code. Their materials are balanced, so
// slot 0 is all the state they have.
struct NativeField {
    Vec3 point;
    uint8_t material;
};
struct NativeBig {
    Vec3 point;
    uint8_t material;
};

DistanceEntry native_field_distance(NativeField* field);
DistanceEntry native_big_distance(NativeBig* field);

// What march_field needs of a field.
inline Vec3& field_point(NativeField* f) { return f->point; }
inline void field_begin_ray(NativeField* f) { f->material = DEFAULT_MATERIAL; }
inline DistanceEntry field_evaluate(NativeField* f) { return native_field_distance(f); }
inline Vec3& field_point(NativeBig* f) { return f->point; }
inline void field_begin_ray(NativeBig* f) { f->material = DEFAULT_MATERIAL; }
inline DistanceEntry field_evaluate(NativeBig* f) { return native_big_distance(f); }
