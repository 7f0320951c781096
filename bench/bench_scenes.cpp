/*
 * Builds scene files as byte vectors: a postfix program of distance opcodes behind a header that
 * holds background, camera position and direction. Objects push their distances, and each OP_UNION
 * or OP_INTERSECTION then joins the two latest, so the order of the chained calls is the order of
 * evaluation. The benchmark scenes are also what names are looked up against and what compiled
 * examples are compared with, while the corner scenes stand apart as inputs with extreme or
 * unbalanced contents. The hand-written field function at the end repeats one of these programs
 * and must follow every edit to it.
 */
#include "bench/bench_scenes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "test_support/scene_bytes.h"
#include "viewer/filtered_math.h"

namespace {

// As the compiler stores a direction: each component over the float length.
Vec3 unit(Vec3 d) {
    // A zero vector would give 0/0, a NaN in each component, so callers pass a non-zero direction.
    // Corner scenes that need a zero or unnormalised direction in the file bypass this function.
    float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return Vec3{d.x / length, d.y / length, d.z / length};
}

uint16_t background(int colour) { return static_cast<uint16_t>(colour << BACKGROUND_SHIFT); }

// Positions that look scattered but are the same on every run.
struct Scatter {
    uint32_t state = 12345;
    float next(float low, float high) {
        // The product wraps modulo 2^32, which unsigned arithmetic defines. The low 8 bits are
        // dropped and the other 24 fit a float exactly, giving a fraction below 1. From 12345 the
        // state becomes 87628868, the fraction 342300 / 16777216 = 0.0204, and next(-0.4, 0.4)
        // about -0.384.
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
    }
};

// Shared by field_scene and native_field_distance, so that the bytes and the C++ version cannot
// differ in size. Cube sizes are half extents: the slab reaches from y = -1 to y = 1.
constexpr Vec3 FIELD_BAR{0.1f, 0.1f, 0.45f};
constexpr Vec3 FIELD_SLAB{30.0f, 1.0f, 30.0f};
constexpr float FIELD_BALL = 0.3f;

} // namespace

std::vector<uint8_t> simple_scene() {
    SceneBytes p(background(1), {0, 0.6f, 4}, unit({0, -0.2f, -1}));
    // The floor's top lies at -1.1 + 0.1 = -1. The ball (-0.2 - 0.8) and the block (-0.6 - 0.4)
    // both end at that height, so they rest on it. This first object has no union, as nothing is
    // there yet to join it to.
    p.material(8).cube({5, 0.1f, 5}, {0, -1.1f, 0}).op(OP_MATERIAL_END);
    p.material(12).sphere(0.8f, {-0.6f, -0.2f, 0}).op(OP_MATERIAL_END).op(OP_UNION);
    p.material(9).cube({0.4f, 0.4f, 0.4f}, {0.9f, -0.6f, 0.3f}).op(OP_MATERIAL_END).op(OP_UNION);
    return p.end().bytes;
}

std::vector<uint8_t> field_scene() {
    SceneBytes p(background(0), {6.37f, 1.45f, 13.0f}, unit({0.1f, -0.12f, -1}));
    // Only the ball and the bar stand between this and OP_MODULUS_END. The slab comes after it and
    // is measured from the unfolded point; inside, it would be repeated like the lattice and cut
    // nothing off.
    p.op(OP_MODULUS);
    p.material(2).sphere(FIELD_BALL, {0, 0, 0}).op(OP_MATERIAL_END);
    p.material(14).cube(FIELD_BAR, {0, 0, 0}).op(OP_MATERIAL_END);
    p.op(OP_UNION).op(OP_MODULUS_END);
    p.material(6).cube(FIELD_SLAB, {0, 0, 0}).op(OP_MATERIAL_END);
    p.op(OP_INTERSECTION);
    return p.end().bytes;
}

std::vector<uint8_t> big_scene() {
    SceneBytes p(background(1), {3.3f, 2.4f, 6.7f}, unit({-0.2f, -0.25f, -1}));
    for (int i = 0; i < 4; ++i) p.op(OP_MODULUS);
    Scatter s;
    auto object = [&](int i) {
        p.material(static_cast<uint16_t>(1 + i % 15));
        // Braces evaluate their elements from left to right, so x, y and z take successive numbers
        // with any compiler. Adding, removing or reordering a call to next changes every object
        // after it, and with them the scene's bytes.
        Vec3 at{s.next(-0.4f, 0.4f), s.next(-0.4f, 0.4f), s.next(-0.4f, 0.4f)};
        if (i % 3 == 2) {
            p.cube({s.next(0.02f, 0.06f), s.next(0.02f, 0.06f), s.next(0.02f, 0.06f)}, at);
        } else {
            p.sphere(s.next(0.03f, 0.08f), at);
        }
        p.op(OP_MATERIAL_END);
    };
    // What the tail and the closing take: four objects of at most 34
    // bytes, four unions, four OP_MODULUS_END and OP_END.
    const size_t closing = 4 * 34 + 4 * 2 + 4 * 2 + 2;
    int i = 0;
    // Placed before the loop because each later object ends in a union, which needs a left
    // operand.
    object(i++);
    // 36 is one more object of at most 34 bytes and its 2-byte union. With closing at 154, the
    // loop ends once the size exceeds FILE_BUFFER_SIZE - 190.
    while (p.bytes.size() + 36 + closing <= FILE_BUFFER_SIZE) {
        object(i++);
        // Every fifth joint an intersection with a large ball, which keeps
        // the object whole where the ball covers it.
        if (i % 5 == 0) {
            p.sphere(2.0f, {0, 0, 0}).op(OP_INTERSECTION);
        }
        // Must follow the optional intersection: the stack then holds chain, object, ball, and the
        // ball has to cut the object alone before the result joins the chain.
        p.op(OP_UNION);
    }
    // union(chain, union(a, union(b, union(c, d)))): the value stack holds 5.
    for (int k = 0; k < 4; ++k) object(i++);
    // Joins from the inside out: c with d, then b, then a, and the chain last. A union after each
    // object would need only two values on the stack.
    for (int k = 0; k < 4; ++k) p.op(OP_UNION);
    for (int k = 0; k < 4; ++k) p.op(OP_MODULUS_END);
    return p.end().bytes;
}

std::vector<NamedScene> bench_scenes() {
    // The names are keys: find_scene matches them, and mosview_bench picks "field", "big",
    // "simple" and "grazing" by them, also to decide which scene a native function is checked
    // against.
    return {{"sphere", sphere_scene()}, {"simple", simple_scene()}, {"field", field_scene()},
            {"big", big_scene()},       {"grazing", grazing_scene()}};
}

namespace {

bool read_bytes(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Replaces whatever the vector held. An empty file gives an empty vector and still counts as
    // read.
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

std::vector<NamedScene> example_scenes(const std::string& folder) {
    std::vector<NamedScene> out;
    std::error_code error;
    const std::vector<NamedScene> bench = bench_scenes();
    // With an error code the constructor does not throw when the folder cannot be opened: the loop
    // runs zero times and the result is empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".mos") continue;
        NamedScene scene{entry.path().stem().string(), {}};
        if (!read_bytes(entry.path().string(), &scene.bytes)) continue;
        // Compares contents, not names: a copy of a bench scene under another file name is
        // dropped, and a different scene that shares a name stays.
        if (std::any_of(bench.begin(), bench.end(), [&](const NamedScene& b) { return b.bytes == scene.bytes; })) continue;
        out.push_back(scene);
    }
    // Directory order is unspecified, so sorting keeps the list the same between runs and
    // machines.
    std::sort(out.begin(), out.end(), [](const NamedScene& a, const NamedScene& b) { return a.name < b.name; });
    return out;
}

bool find_scene(const std::string& name_or_path, NamedScene* out) {
    // The slash alone decides. A file in the current folder has to be given as "./x.mos", since
    // "x.mos" is looked up as a scene name.
    if (name_or_path.find('/') != std::string::npos) {
        // Set before the read, so the name changes even when the function returns false.
        out->name = std::filesystem::path(name_or_path).stem().string();
        return read_bytes(name_or_path, &out->bytes);
    }
    for (const NamedScene& named : bench_scenes()) {
        if (named.name != name_or_path) continue;
        *out = named;
        return true;
    }
    return false;
}

std::vector<NamedScene> corner_scenes() {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<NamedScene> out;
    // Copies the bytes during the call, so a builder that is a temporary or ends with its block
    // may be passed.
    auto add = [&](const char* name, const SceneBytes& p) { out.push_back({name, p.bytes}); };

    out.push_back({"empty_file", {}});
    add("header_only", SceneBytes(background(5), {0, 0, 0}, {0, 0, -1}).end());
    {
        SceneBytes p(background(9), {0, 0, 0}, {0, 1, 0});
        add("nan_camera_inside", p.material(12).sphere(2, {0, 0, 0}).op(OP_MATERIAL_END).end());
    }
    {
        SceneBytes p(background(9), {0.2f, 0.3f, 4}, {0, 1, 0});
        p.op(OP_MODULUS).material(3).sphere(0.3f, {0, 0, 0}).op(OP_MATERIAL_END).op(OP_MODULUS_END);
        add("nan_camera_modulus", p.end());
    }
    {
        // Stored as it is; through unit() it would become NaN, which is a different case.
        SceneBytes p(background(2), {0, 0, 3}, {0, 0, 0});
        add("zero_direction", p.material(7).sphere(1, {0, 0, 0}).op(OP_MATERIAL_END).end());
    }
    {
        SceneBytes p(background(4), {0.1f, 0.2f, 2.5f}, {0.5f, 0.1f, -2.0f});
        add("long_direction", p.material(11).sphere(1, {0, 0, 0}).op(OP_MATERIAL_END).end());
    }
    {
        // Materials nested six deep, objects at every depth.
        SceneBytes p(background(1), {0, 0, 5}, {0, 0, -1});
        // Opens a block per turn and closes none, so sphere c is drawn at depth c, in colours 9 to
        // 14 and at x from -1 to 1.5. The union starts with the second sphere, the first that has
        // a partner.
        for (uint16_t c = 1; c <= 6; ++c) {
            p.material(static_cast<uint16_t>(c + 8));
            p.sphere(0.3f, {-1.5f + 0.5f * c, 0.4f * (c % 2), 0});
            if (c > 1) p.op(OP_UNION);
        }
        for (int k = 0; k < 6; ++k) p.op(OP_MATERIAL_END);
        // Stands after all six ends, so its colour is the one restored by the outermost of them.
        p.sphere(0.5f, {0, -1.0f, 0}).op(OP_UNION);
        add("materials_six_deep", p.end());
    }
    {
        // Five deep, then an object after the outermost block.
        SceneBytes p(background(0), {0.3f, 0.1f, 4}, unit({-0.05f, 0, -1}));
        for (uint16_t c = 1; c <= 5; ++c) p.material(c);
        p.cube({0.5f, 0.5f, 0.5f}, {-0.7f, 0, 0});
        for (int k = 0; k < 5; ++k) p.op(OP_MATERIAL_END);
        p.sphere(0.6f, {0.8f, 0, 0}).op(OP_UNION);
        add("materials_five_deep", p.end());
    }
    {
        // Unmatched OP_MATERIAL_END: saved colours of earlier rays surface.
        SceneBytes p(background(8), {0, 0, 4}, {0, 0, -1});
        p.op(OP_MATERIAL_END).sphere(0.7f, {-0.8f, 0, 0});
        p.material(9).material(0x13).cube({0.5f, 0.5f, 0.5f}, {0.8f, 0, 0}).op(OP_UNION);
        p.op(OP_MODULUS).sphere(0.2f, {0, 0, 0}).op(OP_MODULUS_END).op(OP_UNION);
        add("unmatched_material_end", p.end());
    }
    {
        SceneBytes p(background(8), {0.5f, 0.5f, 3}, unit({0.1f, 0.2f, -1}));
        p.op(OP_MATERIAL_END).op(OP_MATERIAL_END).material(5);
        // Material 5 is opened before OP_MODULUS and ended inside it, so the two kinds of block
        // overlap instead of nesting.
        p.op(OP_MODULUS).sphere(0.25f, {0, 0, 0}).op(OP_MATERIAL_END).cube({0.1f, 0.6f, 0.1f}, {0, 0, 0});
        p.op(OP_INTERSECTION).op(OP_MODULUS_END).material(0x2A).sphere(0.4f, {0.5f, 0.5f, 0}).op(OP_UNION);
        add("unmatched_modulus", p.end());
    }
    {
        // Colours above 15 on both pixels of a cell.
        SceneBytes p(background(3), {0, 0, 4}, {0, 0, -1});
        p.material(0x13).cube({0.01f, 2, 1}, {-0.5f, 0, 0}).op(OP_MATERIAL_END);
        p.material(0x12).cube({0.01f, 2, 1}, {0.5f, 0, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        p.material(0xFF).sphere(0.3f, {0, 0.7f, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        // Wider than a byte: the low byte is 7, while the full value is far above 15.
        p.material(0xAB07).sphere(0.3f, {0, -0.7f, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        p.material(0x10).cube({3, 0.02f, 1}, {0, 0, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        add("colours_above_15", p.end());
    }
    {
        SceneBytes p(background(6), {-3.2f, -2.1f, 5}, unit({0.2f, 0.15f, -1}));
        p.op(OP_MODULUS).material(10).sphere(0.3f, {0, 0, 0}).op(OP_MATERIAL_END).op(OP_MODULUS_END);
        add("modulus_negative_side", p.end());
    }
    {
        SceneBytes p(background(6), {0.5f, 0.5f, 0.5f}, unit({1, 0.3f, -0.7f}));
        for (int k = 0; k < 4; ++k) p.op(OP_MODULUS);
        p.material(13).cube({0.2f, 0.2f, 0.2f}, {0.3f, 0, 0}).op(OP_MATERIAL_END);
        p.material(1).sphere(0.25f, {0, 0.5f, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        for (int k = 0; k < 4; ++k) p.op(OP_MODULUS_END);
        add("modulus_four_deep", p.end());
    }
    {
        // Points beyond 2^63 and at infinity, folded by OP_MODULUS.
        SceneBytes p(background(5), {1e19f, 3e19f, -1e30f}, unit({0.3f, -0.2f, -1}));
        p.op(OP_MODULUS).material(2).sphere(0.6f, {0, 0, 0}).op(OP_MATERIAL_END).op(OP_MODULUS_END);
        add("modulus_huge_points", p.end());
    }
    {
        // 2^63 is about 9.22337204e18. The z literal rounds to 2^63 - 2^39, the largest float
        // below it, while x and y lie just beyond it on the positive and negative side.
        SceneBytes p(background(5), {9.3e18f, -9.3e18f, 9.2233715e18f}, unit({0.01f, -0.01f, -1}));
        p.op(OP_MODULUS).material(2).cube({0.4f, 0.4f, 0.4f}, {0, 0, 0}).op(OP_MATERIAL_END).op(OP_MODULUS_END);
        add("modulus_near_2_63", p.end());
    }
    {
        SceneBytes p(background(5), {inf, 0, 3}, {0, 0, -1});
        p.op(OP_MODULUS).material(2).sphere(0.6f, {0, 0, 0}).op(OP_MATERIAL_END).op(OP_MODULUS_END);
        p.material(4).sphere(inf, {0, 0, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        add("infinite_camera", p.end());
    }
    {
        SceneBytes p(background(7), {0, 0, 4}, {0, 0, -1});
        // The NaN moves through the radius and then each cube extent in turn, so every size
        // operand is tried. Comparisons with NaN are false, which makes the operand order of each
        // join matter.
        p.material(1).sphere(nan, {-1, 0, 0}).op(OP_MATERIAL_END);
        p.material(2).sphere(1, {1, 0, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        p.material(3).cube({nan, 0.5f, 0.5f}, {0, 1, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        p.material(5).cube({0.5f, nan, 0.5f}, {0, -1, 0}).op(OP_MATERIAL_END).op(OP_INTERSECTION);
        p.material(6).cube({0.5f, 0.5f, nan}, {0, -1, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        add("nan_operands", p.end());
    }
    {
        SceneBytes p(background(7), {0, 0, 4}, {0, 0, -1});
        p.material(1).sphere(-inf, {5, 5, 5}).op(OP_MATERIAL_END);
        p.material(2).sphere(1, {0, 0, 0}).op(OP_MATERIAL_END).op(OP_INTERSECTION);
        p.material(3).cube({-0.5f, 0.5f, 0.5f}, {1, 0, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        // The smallest positive float, a subnormal: arithmetic that flushes subnormals to zero
        // would treat this radius as 0.
        p.material(9).sphere(1.4e-45f, {-1, 0, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        add("infinite_and_negative_sizes", p.end());
    }
    {
        // Equal distances: union keeps the first, intersection the second.
        SceneBytes p(background(0), {0, 0, 3}, {0, 0, -1});
        // Colours 1 and 10 win their ties. If either rule were turned round, 5 or 9 would appear
        // in the picture instead.
        p.material(1).sphere(1, {0, 0, 0}).op(OP_MATERIAL_END).material(5).sphere(1, {0, 0, 0}).op(OP_MATERIAL_END);
        p.op(OP_UNION).material(9).cube({0.7f, 0.7f, 0.7f}, {0, 0, 0}).op(OP_MATERIAL_END);
        p.material(10).cube({0.7f, 0.7f, 0.7f}, {0, 0, 0}).op(OP_MATERIAL_END).op(OP_INTERSECTION).op(OP_UNION);
        add("ties", p.end());
    }
    {
        // A pending distance pushed twice, and left pushed on the stack.
        SceneBytes p(background(0), {0, 0, 3}, {0, 0, -1});
        p.op(OP_SPHERE).f(5.0f).v({0, 0, 0}).material(3).op(OP_SPHERE).f(1.0f).v({0.2f, 0, 0});
        p.op(OP_PUSH).material(11).op(OP_PUSH).op(OP_UNION).op(OP_MATERIAL_END).op(OP_MATERIAL_END);
        p.cube({0.3f, 0.3f, 0.3f}, {-0.6f, 0.5f, 0.5f});
        add("pending_pushed_twice", p.end());
    }
    {
        // The camera inside a solid, and a wall at exactly 12.
        SceneBytes p(background(12), {0, 0, 0}, unit({0.3f, 0.1f, -1}));
        // The near face is at -12.5 + 0.5 = -12. The ball of the next line holds the camera, whose
        // distance to its centre is 0.2 against a radius of 0.5.
        p.material(6).cube({100, 100, 0.5f}, {0, 0, -12.5f}).op(OP_MATERIAL_END);
        p.material(3).sphere(0.5f, {0.2f, 0, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        add("camera_inside_and_far_wall", p.end());
    }
    return out;
}

// The program of field_scene, instruction by instruction.
DistanceEntry native_field_distance(NativeField* field) {
    const Vec3 p = field->point;
    // The ball and the bar use the folded point, the slab below uses p, matching where
    // OP_MODULUS_END stands in the program.
    const Vec3 cell = stored_repeat_point(p);
    const float ball = stored_sphere_distance(cell, Vec3{0, 0, 0}, FIELD_BALL);
    const float bar = stored_box_distance(cell, Vec3{0, 0, 0}, FIELD_BAR);
    DistanceEntry a{2, ball};
    const DistanceEntry b{14, bar};
    // Union: the nearer entry wins along with its colour. Ball 0.3 and bar 0.1 give {14, 0.1}; a
    // tie or a NaN keeps the ball.
    if (a.distance > b.distance) a = b;
    const DistanceEntry slab{6, stored_box_distance(p, Vec3{0, 0, 0}, FIELD_SLAB)};
    // Intersection: the larger distance wins. The negated test is not the same as a.distance <=
    // slab.distance, because with a NaN on either side it takes the slab. Lattice 0.1 and slab 0.4
    // give {6, 0.4}.
    if (!(a.distance > slab.distance)) a = slab;
    return a;
}
