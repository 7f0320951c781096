// Differential test of mosview: every scene file below is drawn both by
// `mosview --dump-cells` and by the independent reference drawing in
// tests/reference, and the 16000 bytes of video memory must agree exactly.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "expected_values.h"
#include "format/disassemble.h"
#include "run_program.h"
#include "test_support/float_bits.h"
#include "tests/reference/reference_renderer.h"
#ifdef __EMSCRIPTEN__
#include "platform/display/file_displays.h"
#include "viewer/startup.h"
#endif

namespace {

using Bytes = std::vector<uint8_t>;
using namespace mosref;

// Used by the camera and distance scenes. put_f32 stores the bit pattern, so a NaN or an infinity
// reaches both drawings through the file like any other number.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();


// ---- building scene files byte by byte ----

struct V {
    float x, y, z;
};

// Low byte first: 0x0100 becomes 00 01, the way the hand-written sphere_file_bytes scene begins.
void put_u16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Works on the bits instead of formatting the value, so the file holds exactly the float the scene
// names. For example 3.0f is 0x40400000 and is written as 00 00 40 40.
void put_f32(Bytes& b, float f) {
    uint32_t u = bits_of(f);
    for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
}
void put_vec(Bytes& b, V v) {
    put_f32(b, v.x);
    put_f32(b, v.y);
    put_f32(b, v.z);
}

// Joins the parts in the order given. Programs are in postfix form, so that order is also the
// order of evaluation.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes op(uint16_t code) {
    Bytes b;
    put_u16(b, code);
    return b;
}
// A solid without its OP_PUSH: only leaves the pending distance.
Bytes bare_sphere(float radius, V centre) {
    // Opcode, radius, then centre: 2 + 4 + 12 = 18 bytes. The operand order has to match what the
    // loaders of both drawings read.
    Bytes b = op(REF_OP_SPHERE);
    put_f32(b, radius);
    put_vec(b, centre);
    return b;
}
Bytes bare_cube(V half_size, V centre) {
    // Opcode, half extents, then centre: 2 + 12 + 12 = 26 bytes. The first vector is half the
    // size, so a value of 0.5 gives a box one unit wide.
    Bytes b = op(REF_OP_CUBE);
    put_vec(b, half_size);
    put_vec(b, centre);
    return b;
}
// The push turns the pending distance into an entry on the value stack, together with the material
// current at that moment. The combining operators need such entries.
Bytes sphere(float radius, V centre) { return cat({bare_sphere(radius, centre), op(REF_OP_PUSH)}); }
Bytes cube(V half_size, V centre) { return cat({bare_cube(half_size, centre), op(REF_OP_PUSH)}); }
// Both operands come before the operator. Their order matters: when the two distances are equal
// the union scenes expect the colour of `a`, and a NaN gives different pictures on the two sides.
Bytes unite(const Bytes& a, const Bytes& b) { return cat({a, b, op(REF_OP_UNION)}); }
// Same layout as unite, but on equal distances the intersection scenes expect the colour of `b`.
Bytes intersect(const Bytes& a, const Bytes& b) { return cat({a, b, op(REF_OP_INTERSECTION)}); }
// Unlike the combinations this is a bracket: OP_MODULUS comes before the object because it changes
// the point at which everything inside is measured, and the end opcode restores it.
Bytes modulus(const Bytes& a) { return cat({op(REF_OP_MODULUS), a, op(REF_OP_MODULUS_END)}); }
// Leaves the block open, so scenes can build programs with unbalanced material blocks. material()
// is the balanced form.
Bytes material_open(uint16_t colour_word) {
    Bytes b = op(REF_OP_MATERIAL);
    put_u16(b, colour_word);
    return b;
}
Bytes material(uint16_t colour_word, const Bytes& a) {
    return cat({material_open(colour_word), a, op(REF_OP_MATERIAL_END)});
}

// Two bytes of flags and two vectors, 26 bytes in all; the program starts directly after them.
Bytes header(uint16_t flags, V position, V direction) {
    Bytes b;
    put_u16(b, flags);
    put_vec(b, position);
    put_vec(b, direction);
    return b;
}
// Background in the high byte, blink in bit 0: flags_for(9) is 0x0900 and flags_for(15, true) is
// 0x0F01.
uint16_t flags_for(int background, bool blink = false) {
    return static_cast<uint16_t>((background << 8) | (blink ? 1 : 0));
}
// Header, program, OP_END.
Bytes file(uint16_t flags, V position, V direction, const Bytes& program) {
    // For one sphere in one material this gives 26 + 4 + 18 + 2 + 2 + 2 = 54 bytes, the same
    // length as the file spelled out by hand in all_scenes.
    return cat({header(flags, position, direction), program, op(REF_OP_END)});
}

// ---- the scenes ----

// A cell whose attribute the scene was built to produce.
struct Probe {
    // Position in character cells, 80 across and 100 down. A cell covers two pixels side by side,
    // so column 40 holds pixels 80 and 81.
    int column, row;
    // The high four bits are the left pixel and the low four the right one. 0x69 in column 40
    // therefore means that pixel 80 has colour 6 and pixel 81 colour 9.
    uint8_t attribute;
};

struct Scene {
    // Also serves as the test's name and as part of the scratch file names, so it must be unique
    // and made of letters, digits and underscores.
    std::string name;
    Bytes bytes;
    bool one_thread = false;  // the drawing depends on the order of the rays
    // Left empty while the scenes are built; all_scenes fills it by name at its end. Scenes
    // without probes are still compared cell by cell.
    std::vector<Probe> probes = {};
};
// Found by GoogleTest through the argument's namespace, so a failing parameter is reported by its
// scene name and not as a dump of the struct's bytes.
void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

const V LOOK_DOWN_Z = {0, 0, -1};
const V FROM_Z3 = {0, 0, 3};

// A sphere above a thin slab: most of the screen shows something.
Bytes sphere_on_slab() {
    // The slab reaches from y = -1.75 to y = -1.25 and the sphere's lowest point is y = -1, so
    // there is a gap of 0.25 between them.
    return unite(material(2, sphere(1.0f, {0, 0, 0})),
                 material(6, cube({4.0f, 0.25f, 4.0f}, {0, -1.5f, 0})));
}
Bytes scene_in(uint16_t flags, V pos, V dir) { return file(flags, pos, dir, sphere_on_slab()); }

// Half-spaces made of big boxes whose faces lie at z = -12 (ahead of a camera
// at the origin looking along -z) and at z = +4 (behind it). From the origin
// every distance to them is an exact small integer.
Bytes face_ahead(uint16_t colour) {
    // Centre -112 plus half size 100 puts the near face at z = -12.
    return material(colour, cube({100, 100, 100}, {0, 0, -112}));
}
// Centre 104 minus half size 100 puts the near face at z = 4.
Bytes face_behind(uint16_t colour) { return material(colour, cube({100, 100, 100}, {0, 0, 104})); }

// A deterministic generator of well-formed random programs.
struct Random {
    uint64_t state;
    uint32_t next() {
        // A linear congruential step that relies on unsigned 64-bit wrap-around. The low bits of
        // such a generator are its weakest, so the result is taken from the top 31.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
    // Picks one of a million evenly spaced values starting at lo.
    float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() % 1000000) / 1000000.0f; }
    // Gives 0 to n - 1; n must be positive, since it is the divisor.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// An object whose value-stack need is at most `need` (>= 1), with at most
// `moduli` more OP_MODULUS allowed to open inside it.
Bytes random_object(Random& r, int depth, int need, int moduli, int materials, bool repeated) {
    // Inside a repetition solids are smaller and nearer the centre: an offset of at most 0.2 plus
    // a size of at most 0.28 stays within 0.48 on each axis, so a solid fits in a cell that
    // reaches 0.5 from its centre.
    float spread = repeated ? 0.2f : 1.5f;
    float size_lo = repeated ? 0.05f : 0.2f;
    float size_hi = repeated ? 0.28f : 1.2f;
    // At depth 0 the choice is between the two solids alone, which ends the recursion. Above that
    // there are seven kinds, of which 5 and 6 both lead to a material block.
    int kind = depth <= 0 ? r.below(2) : r.below(7);
    switch (kind) {
        case 0:
            return sphere(r.uniform(size_lo, size_hi),
                          {r.uniform(-spread, spread), r.uniform(-spread, spread), r.uniform(-spread, spread)});
        case 1:
            return cube({r.uniform(size_lo, size_hi), r.uniform(size_lo, size_hi), r.uniform(size_lo, size_hi)},
                        {r.uniform(-spread, spread), r.uniform(-spread, spread), r.uniform(-spread, spread)});
        case 2:
        case 3:
            // The first operand may use the whole stack allowance. Its result then occupies one
            // entry while the second is evaluated, so the second gets one less. With need 5 the
            // peak is max(5, 1 + 4) = 5. With need 1 there is no room for two operands and a
            // simpler object is drawn up instead.
            if (need >= 2) {
                Bytes a = random_object(r, depth - 1, need, moduli, materials, repeated);
                Bytes b = random_object(r, depth - 1, need - 1, moduli, materials, repeated);
                return kind == 2 ? unite(a, b) : intersect(a, b);
            }
            return random_object(r, depth - 1, need, moduli, materials, repeated);
        case 4:
            // Spends one level of the repetition allowance and marks everything below as repeated.
            // The allowance counts nesting, not the total: both operands of a combination receive
            // the same number.
            if (moduli > 0) return modulus(random_object(r, depth - 1, need, moduli - 1, materials, true));
            return random_object(r, depth - 1, need, moduli, materials, repeated);
        default:
            // Like `moduli`, this limits nesting. Starting from 4 it keeps random programs within
            // the four saved material slots, so their colours do not depend on which ray came
            // before and they can be drawn with several threads.
            if (materials > 0)
                return material(static_cast<uint16_t>(r.below(16)),
                                random_object(r, depth - 1, need, moduli, materials - 1, repeated));
            return random_object(r, depth - 1, need, moduli, materials, repeated);
    }
}

Bytes random_scene(uint64_t seed) {
    // The multiplication moves neighbouring seeds far apart in the state space, and the first four
    // outputs are thrown away before anything is taken from the sequence.
    Random r{seed * 0x9E3779B97F4A7C15ULL + 1};
    for (int i = 0; i < 4; i++) r.next();
    V pos = {r.uniform(-2.5f, 2.5f), r.uniform(-2.0f, 2.0f), r.uniform(3.5f, 6.0f)};
    // Look roughly at the origin; the direction is normalised in float and
    // sometimes left a little off unit length on purpose.
    float tx = r.uniform(-0.5f, 0.5f) - pos.x, ty = r.uniform(-0.5f, 0.5f) - pos.y,
          tz = r.uniform(-0.5f, 0.5f) - pos.z;
    // Cannot be zero: the camera is at z = 3.5 or more and the target at 0.5 or less, so tz alone
    // is at least 3 in size.
    float length = std::sqrt(tx * tx + ty * ty + tz * tz);
    // About one scene in four gets a direction 0.7 to 1.6 units long, which changes the width of
    // the view, as in the camera scenes.
    float stretch = r.below(4) == 0 ? r.uniform(0.7f, 1.6f) : 1.0f;
    V dir = {tx / length * stretch, ty / length * stretch, tz / length * stretch};
    Bytes program;
    // A program that is too long is dropped and another is generated. The generator keeps its
    // state between attempts, so the next one differs. The limit keeps the file at 26 + 1200 + 2 =
    // 1228 bytes or less, well inside the 4096 that get loaded. The arguments allow five stack
    // entries, four nested repetitions and four nested materials.
    do {
        program = random_object(r, 6, 5, 4, 4, false);
    } while (program.size() > 1200);
    return file(flags_for(r.below(16), r.below(2) == 1), pos, dir, program);
}

std::vector<Scene> all_scenes() {
    std::vector<Scene> s;
    // The 54-byte sphere file, spelled out byte by byte.
    s.push_back({"sphere_file_bytes",
                 {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x40,
                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBF, 0x0E, 0x00,
                  0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x10, 0x00, 0x00, 0x00}});
    // The same file as the one above, made by the helpers. The pair ties the helpers' byte layout
    // to the hand-written bytes.
    s.push_back({"sphere_file_built", file(0x0100, FROM_Z3, LOOK_DOWN_Z, material(2, sphere(1, {0, 0, 0})))});
    // No OP_END here: the bytes past the end of the file read as zero, and zero is OP_END. With
    // nothing on the value stack the probes expect colour 4 everywhere they look, not the
    // background.
    s.push_back({"header_only", header(0x0100, FROM_Z3, LOOK_DOWN_Z)});
    // Even the header is read as zeros, so position and direction are both zero. The probes expect
    // the same 0x44 as for header_only.
    s.push_back({"empty_file", {}});
    s.push_back({"end_alone", file(0x0900, FROM_Z3, LOOK_DOWN_Z, {})});

    // Cameras.
    s.push_back({"camera_looking_up", scene_in(flags_for(9), FROM_Z3, {0, 1, 0})});
    s.push_back({"camera_zero_direction", scene_in(flags_for(9), FROM_Z3, {0, 0, 0})});
    s.push_back({"camera_nan_direction", scene_in(flags_for(9), FROM_Z3, {NaN, 0, -1})});
    s.push_back({"camera_infinite_direction", scene_in(flags_for(9), FROM_Z3, {0, 0, -Inf})});
    s.push_back({"camera_infinite_sideways", scene_in(flags_for(9), FROM_Z3, {Inf, 0, -1})});
    // The length of the direction sets the width of the view, because the pixel offsets of up to
    // 1.6 and 1.0 are added to it unscaled. A long direction narrows the view, a short one widens
    // it.
    s.push_back({"camera_long_direction", scene_in(flags_for(9), FROM_Z3, {0, 0, -1.6f})});
    s.push_back({"camera_very_long_direction", scene_in(flags_for(9), FROM_Z3, {0, 0, -1e6f})});
    s.push_back({"camera_short_direction", scene_in(flags_for(9), FROM_Z3, {0, 0, -0.25f})});
    s.push_back({"camera_oblique_unnormalised", scene_in(flags_for(9), {2.5f, 1.5f, 2.0f}, {-0.8f, -0.5f, -0.6f})});
    s.push_back({"camera_from_below", scene_in(flags_for(9), {0.3f, -3.0f, 0.2f}, {0.0f, 1.0f, 0.001f})});
    s.push_back({"camera_nan_position", scene_in(flags_for(9), {NaN, 0, 3}, LOOK_DOWN_Z)});
    s.push_back({"camera_infinite_position", scene_in(flags_for(9), {0, 0, Inf}, LOOK_DOWN_Z)});
    // Starting inside a solid the distance is negative, which already counts as a hit, so the
    // corners show the sphere's colour 2 as well.
    s.push_back({"camera_inside_sphere", scene_in(flags_for(9), {0, 0.2f, 0.5f}, LOOK_DOWN_Z)});
    s.push_back({"camera_inside_slab_looking_up", scene_in(flags_for(9), {0, -1.5f, 0}, {0, 1, 0})});
    // The nearest solid is the slab, whose front edge is at z = 4 and so at least 16 away. That is
    // beyond the far limit of 12, and the centre shows the background.
    s.push_back({"camera_far_away", scene_in(flags_for(9), {0, 0, 20}, LOOK_DOWN_Z)});

    // NaN and infinite distances, alone and as either operand of a combination.
    const Bytes plain = material(2, sphere(1, {0, 0, 0}));
    struct Odd {
        const char* name;
        Bytes object;
    };
    const std::vector<Odd> odd = {
        {"nan_radius", material(5, sphere(NaN, {0.5f, 0, 0}))},
        {"nan_centre_x", material(5, sphere(1, {NaN, 0, 0}))},
        {"nan_centre_z", material(5, sphere(1, {0, 0, NaN}))},
        {"cube_nan_half_x", material(5, cube({NaN, 0.5f, 0.5f}, {0.5f, 0, 0}))},
        {"cube_nan_half_y", material(5, cube({0.5f, NaN, 0.5f}, {0.5f, 0, 0}))},
        {"cube_nan_half_z", material(5, cube({0.5f, 0.5f, NaN}, {0.5f, 0, 0}))},
        {"cube_nan_centre_y", material(5, cube({0.5f, 0.5f, 0.5f}, {0.5f, NaN, 0}))},
        {"infinite_radius", material(5, sphere(Inf, {0, 0, 0}))},
        {"minus_infinite_radius", material(5, sphere(-Inf, {0, 0, 0}))},
        {"infinite_centre", material(5, sphere(1, {0, Inf, 0}))},
        {"cube_infinite_half", material(5, cube({Inf, 0.5f, 0.5f}, {0, -1, 0}))},
    };
    // Five scenes for each object: alone, and on either side of both combinations. The nan_radius
    // probes show why the side matters. A union takes its second operand when that compares less,
    // so a NaN in first place stays and gives 0x99. An intersection keeps its first operand when
    // that compares greater, so a NaN in second place wins.
    for (const Odd& o : odd) {
        s.push_back({o.name, file(flags_for(9), FROM_Z3, LOOK_DOWN_Z, o.object)});
        s.push_back({std::string(o.name) + "_union_first", file(flags_for(9), FROM_Z3, LOOK_DOWN_Z, unite(o.object, plain))});
        s.push_back({std::string(o.name) + "_union_second", file(flags_for(9), FROM_Z3, LOOK_DOWN_Z, unite(plain, o.object))});
        s.push_back({std::string(o.name) + "_intersection_first",
                     file(flags_for(9), FROM_Z3, LOOK_DOWN_Z, intersect(o.object, plain))});
        s.push_back({std::string(o.name) + "_intersection_second",
                     file(flags_for(9), FROM_Z3, LOOK_DOWN_Z, intersect(plain, o.object))});
    }

    // Ties: identical solids in different materials.
    const Bytes twin_a = material(1, sphere(1, {0, 0, 0})), twin_b = material(5, sphere(1, {0, 0, 0}));
    const Bytes box_a = material(1, cube({0.7f, 0.7f, 0.7f}, {0, 0, 0})),
                box_b = material(5, cube({0.7f, 0.7f, 0.7f}, {0, 0, 0}));
    // With equal distances the union keeps its first operand, so the probe expects material 1.
    s.push_back({"union_tie_spheres", file(flags_for(0), FROM_Z3, LOOK_DOWN_Z, unite(twin_a, twin_b))});
    // The intersection goes the other way on a tie and yields its second operand, material 5.
    s.push_back({"intersection_tie_spheres", file(flags_for(0), FROM_Z3, LOOK_DOWN_Z, intersect(twin_a, twin_b))});
    s.push_back({"union_tie_cubes", file(flags_for(0), {0.4f, 0.9f, 3}, {-0.1f, -0.3f, -0.95f}, unite(box_a, box_b))});
    s.push_back({"intersection_tie_cubes",
                 file(flags_for(0), {0.4f, 0.9f, 3}, {-0.1f, -0.3f, -0.95f}, intersect(box_a, box_b))});
    // The sphere's right edge and the cube's left face meet at x = 0.5, so the two distances are
    // equal on curves through that point.
    s.push_back({"union_sphere_and_cube_touching",
                 file(flags_for(0), FROM_Z3, LOOK_DOWN_Z,
                      unite(material(1, sphere(0.5f, {0, 0, 0})), material(5, cube({0.5f, 0.5f, 0.5f}, {1, 0, 0}))))});
    s.push_back({"intersection_sphere_and_cube",
                 file(flags_for(0), {1, 1, 3}, {-0.3f, -0.3f, -0.9f},
                      intersect(material(1, sphere(1.2f, {0, 0, 0})), material(5, cube({1, 1, 1}, {0, 0, 0}))))});

    // Materials: deeper than the four saved slots, and unbalanced ends.
    auto nested = [](std::initializer_list<uint16_t> colours, Bytes inner) {
        // The colours are listed from the outside in, so wrapping has to run backwards: {1, 2, 3,
        // 5} puts 5 directly around the object and 1 outermost.
        std::vector<uint16_t> c(colours);
        for (auto it = c.rbegin(); it != c.rend(); ++it) inner = material(*it, inner);
        return inner;
    };
    const Bytes left_ball = sphere(0.8f, {-1.2f, 0, 0}), right_ball = sphere(0.8f, {1.2f, 0, 0});
    // Shows what is left once all blocks have closed. There are five slots, the current colour and
    // four saved ones, and the current one starts as 4. Four nested blocks push that 4 into the
    // last slot, the four ends bring it back, and the right ball is drawn in colour 4.
    s.push_back({"materials_four_deep",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z, unite(nested({1, 2, 3, 5}, left_ball), right_ball)), true});
    // One level deeper the initial 4 falls off the end. The ends bring back the outermost colour
    // instead, so the right ball gets 1. In the six-deep scene below, the outermost 10 is lost too
    // and the ball gets 11, seen as 0xBB.
    s.push_back({"materials_five_deep",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z, unite(nested({1, 2, 3, 4, 5}, left_ball), right_ball)), true});
    s.push_back({"materials_six_deep",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z, unite(nested({10, 11, 12, 13, 14, 6}, left_ball), right_ball)),
                 true});
    {
        // One ball at each level of six nested blocks, innermost first.
        Bytes inner = material(5, material(6, sphere(0.4f, {0, -0.5f, 0})));
        const float xs[] = {1.5f, 0.5f, -0.5f, -1.5f};
        uint16_t colour = 4;
        // Colours run 4, 3, 2, 1 going outwards. Each ball stands before the deeper block in the
        // program, so it is pushed while its own colour is still current.
        for (float x : xs) inner = material(colour--, unite(sphere(0.4f, {x, 0.8f, 0}), inner));
        s.push_back({"materials_six_deep_objects_at_each_level", file(flags_for(9), FROM_Z3, LOOK_DOWN_Z, inner), true});
    }
    // The end opcode brings up a saved slot although nothing was opened. The probe expects colour
    // 0 for the sphere, not the initial 4.
    s.push_back({"material_end_without_material",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z, cat({op(REF_OP_MATERIAL_END), sphere(1, {0, 0, 0})})), true});
    s.push_back({"material_end_after_block",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z,
                      unite(material(7, left_ball), cat({op(REF_OP_MATERIAL_END), material(11, right_ball)}))),
                 true});
    // The left ball is pushed before any material is opened, yet its probe expects 5. That colour
    // is left over from an earlier evaluation, which is why such scenes need a fixed order of rays
    // and one thread.
    s.push_back({"material_carried_to_next_evaluation",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z, cat({left_ball, material_open(5), right_ball, op(REF_OP_UNION)})),
                 true});
    // Nothing is pushed, so as with header_only every probed cell counts as hit, here in the
    // colour 7 that the open block leaves current.
    s.push_back({"material_open_without_object", file(flags_for(9), FROM_Z3, LOOK_DOWN_Z, material_open(7)), true});
    s.push_back({"material_open_at_end",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z,
                      cat({material_open(5), unite(left_ball, material(6, right_ball))})),
                 true});
    s.push_back({"materials_open_twice_at_end",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z,
                      cat({material_open(12), unite(material(3, left_ball), cat({material_open(13), right_ball}))})),
                 true});

    // Colours above 15 on left and right pixels.
    s.push_back({"colours_above_fifteen",
                 file(flags_for(2), FROM_Z3, LOOK_DOWN_Z,
                      unite(unite(material(0x13, sphere(0.7f, {-1.6f, 0, 0})), material(0x12, sphere(0.7f, {0, 0, 0}))),
                            material(255, sphere(0.7f, {1.6f, 0, 0}))))});
    s.push_back({"colour_word_high_byte", file(flags_for(2), FROM_Z3, LOOK_DOWN_Z, material(0xAB0C, sphere(1, {0, 0, 0})))});

    // Repetition, one to four deep, with spheres and cubes.
    const V CELL_CAMERA = {0.1f, 0.2f, 0.3f};
    s.push_back({"modulus_spheres", file(flags_for(1), CELL_CAMERA, {0.3f, 0.2f, -0.9f}, material(14, modulus(sphere(0.25f, {0, 0, 0}))))});
    s.push_back({"modulus_cubes_looking_back", file(flags_for(1), CELL_CAMERA, {-0.2f, 0.1f, 0.97f},
                                                    material(10, modulus(cube({0.2f, 0.2f, 0.2f}, {0, 0, 0}))))});
    // The sphere's centre is on a cell edge in x and y, so the cell boundaries cut through it,
    // unlike the centred solids above.
    s.push_back({"modulus_at_cell_corners", file(flags_for(1), {0.5f, -0.5f, 2.0f}, {0.1f, 0.1f, -1.0f},
                                                 material(13, modulus(sphere(0.3f, {0.5f, 0.5f, 0}))))});
    s.push_back({"modulus_two_deep",
                 file(flags_for(1), CELL_CAMERA, {0.3f, 0.2f, -0.9f},
                      modulus(unite(material(2, sphere(0.15f, {0.2f, 0, 0})),
                                    modulus(material(4, cube({0.1f, 0.3f, 0.1f}, {-0.2f, 0, 0}))))))});
    // The last sphere comes after four closed repetitions, so it is placed correctly when each end
    // opcode has restored the point that was current before its block.
    s.push_back({"modulus_four_deep_then_outside",
                 file(flags_for(1), {0.05f, 0.6f, 2.5f}, {0.0f, -0.3f, -0.95f},
                      unite(modulus(unite(material(2, sphere(0.12f, {0, 0, 0})),
                                          modulus(unite(material(3, cube({0.05f, 0.3f, 0.05f}, {0.3f, 0, 0})),
                                                        modulus(unite(material(5, sphere(0.08f, {0, 0.3f, 0.3f})),
                                                                      modulus(material(6, cube({0.4f, 0.02f, 0.4f}, {0, -0.45f, 0}))))))))),
                            material(12, sphere(0.6f, {0.4f, 0.3f, 1.2f}))))});
    s.push_back({"modulus_inside_intersection",
                 file(flags_for(1), {0, 0.5f, 4}, {0, -0.2f, -1},
                      intersect(material(9, sphere(2.0f, {0, 0, 0})), material(11, modulus(sphere(0.4f, {0, 0, 0})))))});
    // Rays that run alongside a face 1e-4 away take many tiny steps.
    s.push_back({"grazing_cube_face", file(flags_for(1), {0, 0.5001f, 0}, LOOK_DOWN_Z,
                                           material(2, cube({5, 0.5f, 20}, {0, 0, 0})))});
    s.push_back({"grazing_modulus_slabs", file(flags_for(1), {0.2f, 0.4001f, 0.1f}, {0, 0, 1},
                                               material(6, modulus(cube({0.5f, 0.4f, 0.5f}, {0, 0, 0}))))});
    s.push_back({"tangent_to_sphere_top", file(flags_for(1), {0, 1.0001f, 3}, LOOK_DOWN_Z,
                                                   material(2, sphere(1, {0, 0, 0})))});

    // Running sums that land exactly on the far limit, and the hit threshold.
    const V ORIGIN = {0, 0, 0};
    // At this length the pixel offsets tilt a ray by less than 2e-6. The z component of the unit
    // ray then differs from -1 by about 2e-12, which vanishes in float, so all rays advance by the
    // full distance and the corner probes match the centre.
    const V LONG_DOWN_Z = {0, 0, -1e6f};
    s.push_back({"first_distance_exactly_far_limit", file(flags_for(9), ORIGIN, LONG_DOWN_Z, face_ahead(6))});
    // The first step is 4, set by the face behind. At z = -4 both faces are 8 away, so the second
    // step brings the sum to exactly 12 and the ray onto the face ahead. Reaching the limit is
    // still a hit; passing it is not.
    s.push_back({"two_steps_exactly_far_limit",
                 file(flags_for(9), ORIGIN, LONG_DOWN_Z, unite(face_ahead(6), face_behind(5)))});
    // With a direction of ordinary length, pixel 80 alone of the probed pixels runs straight
    // enough to land on the face. Pixel 81 is tilted by 0.02, falls slightly short after 12 units
    // and then passes the limit, hence 0x69.
    s.push_back({"first_distance_far_limit_centre_ray", file(flags_for(9), ORIGIN, LOOK_DOWN_Z, face_ahead(6))});
    s.push_back({"two_steps_far_limit_centre_ray",
                 file(flags_for(9), ORIGIN, LOOK_DOWN_Z, unite(face_ahead(6), face_behind(5)))});
    // Near 112 floats are about 7.6e-6 apart, so the centre is stored as the next one past -112
    // and the face lies just beyond -12. The expected picture is background.
    s.push_back({"just_past_far_limit",
                 file(flags_for(9), ORIGIN, LONG_DOWN_Z, material(6, cube({100, 100, 100}, {0, 0, -112.00001f})))});
    {
        // Total T = 12 - 2^-17 after one step, then d = 2^-17 + 2^-30: the sum
        // 12 + 2^-30 is past the limit, though it rounds to 12.0 as a float.
        const float T = 12.0f - std::ldexp(1.0f, -17);
        const float thin = std::ldexp(1.0f, -7) - std::ldexp(1.0f, -30);
        // The second box lies behind the camera with its face T away, which holds the first step
        // to T. The first box has its front face at 12 + 2^-30: its centre is 12 + 2^-7 away and
        // its half depth is 2^-30 short of 2^-7.
        s.push_back({"far_limit_passed_below_float_rounding",
                     file(flags_for(9), ORIGIN, LONG_DOWN_Z,
                          unite(material(6, cube({100, 100, thin}, {0, 0, -12.0078125f})),
                                material(5, cube({100, 100, 100}, {0, 0, 100 + T}))))});
    }
    // Sideways towards a face 1e-4 away: the distance shrinks by a factor of
    // about (1 - 0.00375) a step, so some columns need just 799 or 800 runs.
    s.push_back({"hit_near_the_last_step",
                 file(flags_for(9), {1e-4f, 0, 0}, {-37.5f, 0, -1e4f}, material(2, cube({100, 100, 100}, {-100, 0, 0})))});
    // The same gap of 1e-4, now to the side of a repeated box, so that the folded coordinate takes
    // part in each of the many small steps.
    s.push_back({"hit_near_the_last_step_repeated",
                 file(flags_for(9), {0.2501f, 0.1f, 0.1f}, {-37.5f, 0, -1e4f},
                      material(2, modulus(cube({0.25f, 0.25f, 0.25f}, {0, 0, 0}))))});
    // The surface curves away from the ray: after about 0.025 units of travel it has receded by
    // 0.025 squared / 200, roughly 3e-6. That is close to the threshold itself, and the slightly
    // steeper direction offsets part of it.
    s.push_back({"hit_near_the_last_step_big_sphere",
                 file(flags_for(9), {1e-4f, 0, 0}, {-38.5f, 0, -1e4f}, material(2, sphere(100, {-100, 0, 0})))});
    // A wide view (short direction) makes the tiny offsets of pixel 80 and
    // row 50 from 0 bend their ray onto a box edge 5e-4 off the axis; a ray
    // straight down the axis would crawl along the box side instead.
    s.push_back({"pixel_80_is_off_centre", file(flags_for(9), ORIGIN, {0, 0, -1e-3f},
                                                material(5, cube({50, 100, 7.5f}, {50.0005f, 0, -12.5f})))});
    s.push_back({"row_50_is_off_centre", file(flags_for(9), ORIGIN, {0, 0, -1e-3f},
                                              material(5, cube({100, 50, 7.5f}, {0, -50.0005f, -12.5f})))});
    // Given as bits because the two scenes below depend on the exact float, which is about 5e-6.
    const float eps = from_bits(0x36A7C5AC);
    // The box's face is at z = 0 and the camera looks away from it, so the first distance decides.
    // A distance equal to the threshold is not a hit and the ray leaves for the background.
    s.push_back({"first_distance_equals_hit_epsilon",
                 file(flags_for(9), {0, 0, eps}, {0, 0, 1}, material(6, cube({100, 100, 100}, {0, 0, -100})))});
    // One float lower is a hit. The offset from the box's centre is 100 + 5e-6, which a float
    // would round to about 100.0000076 in both scenes, so neither would hit. The pair therefore
    // also checks that distances are worked out in more than float precision.
    s.push_back({"first_distance_below_hit_epsilon",
                 file(flags_for(9), {0, 0, std::nextafter(eps, 0.0f)}, {0, 0, 1},
                      material(6, cube({100, 100, 100}, {0, 0, -100})))});

    // Header flags.
    for (uint16_t flags : std::initializer_list<uint16_t>{0x0000, 0x0001, 0x0900, 0x0901, 0x0F00, 0x0F01, 0xF500, 0xF5FF}) {
        char name[32];
        std::snprintf(name, sizeof name, "flags_%04x", flags);
        s.push_back({name, file(flags, FROM_Z3, LOOK_DOWN_Z, material(12, sphere(1, {0, 0, 0})))});
    }

    // Unusual but accepted programs.
    s.push_back({"pending_distance_replaced",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z,
                      cat({material_open(3), bare_sphere(1.4f, {0, 0, 0}), bare_cube({0.6f, 0.6f, 0.6f}, {0.3f, 0, 0}),
                           op(REF_OP_PUSH), op(REF_OP_MATERIAL_END)}))});
    // A push leaves the pending distance in place. The second push repeats it in colour 5, and the
    // intersection of two equal distances yields the second one, as the probe expects.
    s.push_back({"push_twice_same_pending",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z,
                      cat({bare_sphere(1, {0, 0, 0}), op(REF_OP_PUSH), material(5, op(REF_OP_PUSH)),
                           op(REF_OP_INTERSECTION)}))});
    // The pending distance is still that of the ball at x = 1 after the union, so the next push
    // adds the same ball again in colour 2. The union then ties and keeps the earlier colour 7.
    s.push_back({"pending_kept_across_combination",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z,
                      cat({sphere(0.5f, {-1, 0, 0}), material(7, sphere(0.5f, {1, 0, 0})), op(REF_OP_UNION),
                           material(2, op(REF_OP_PUSH)), op(REF_OP_UNION)}))});
    // No operator joins the two entries, so the picture shows which of them counts as the result
    // when the program ends.
    s.push_back({"two_entries_left_at_end",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z,
                      cat({material(2, sphere(1, {0, 0, 0})), material(6, cube({0.5f, 0.5f, 0.5f}, {1, 0, 0}))}))});
    s.push_back({"five_entries_left_at_end",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z,
                      cat({material(1, sphere(1, {-1, 0, 0})), material(2, sphere(1, {1, 0, 0})),
                           material(3, sphere(1, {0, 1, 0})), material(4, sphere(1, {0, -1, 0})),
                           material(5, sphere(0.5f, {0, 0, 0}))}))});
    // Nested to the right, so all five solids are on the stack before the first union runs.
    s.push_back({"value_stack_full",
                 file(flags_for(9), FROM_Z3, LOOK_DOWN_Z,
                      unite(material(1, sphere(0.5f, {-1.5f, 0, 0})),
                            unite(material(2, sphere(0.5f, {-0.5f, 0, 0})),
                                  unite(material(3, sphere(0.5f, {0.5f, 0, 0})),
                                        unite(material(5, sphere(0.5f, {1.5f, 0, 0})),
                                              material(6, cube({3, 0.2f, 1}, {0, -0.8f, 0})))))))});
    // The program ends while the point is still the repeated one, so this also checks that an open
    // block does not leak into the next evaluation.
    s.push_back({"modulus_open_at_end",
                 file(flags_for(9), CELL_CAMERA, {0.3f, 0.2f, -0.9f}, cat({op(REF_OP_MODULUS), material(14, sphere(0.25f, {0, 0, 0}))}))});
    s.push_back({"modulus_open_after_union",
                 file(flags_for(9), {0.1f, 0.2f, 2.3f}, LOOK_DOWN_Z,
                      cat({material(2, cube({0.5f, 0.5f, 0.5f}, {0, 0, 0})), op(REF_OP_MODULUS),
                           material(6, sphere(0.2f, {0, 0, 0})), op(REF_OP_UNION)}))});
    s.push_back({"moduli_open_four_deep_at_end",
                 file(flags_for(9), CELL_CAMERA, {0.3f, 0.2f, -0.9f},
                      cat({op(REF_OP_MODULUS), op(REF_OP_MODULUS), op(REF_OP_MODULUS), op(REF_OP_MODULUS),
                           material(14, sphere(0.25f, {0, 0, 0}))}))});

    // These keep the default one_thread = false, which random_object's limit on nested materials
    // allows, and have no probes.
    for (uint64_t seed = 1; seed <= 30; seed++) {
        s.push_back({"random_" + std::to_string(seed), random_scene(seed)});
    }

    // What the hand-made scenes must show where they test a rule, so that a
    // scene that stops testing its rule, or a fault shared by both drawings,
    // is noticed. Cell (40, 50) holds pixels 80 and 81 of row 50, whose ray is
    // closest to the camera direction.
    const std::vector<std::pair<std::string, std::vector<Probe>>> expectations = {
        {"sphere_file_bytes", {{40, 50, 0x22}, {0, 0, 0x11}, {79, 99, 0x11}}},
        {"header_only", {{0, 0, 0x44}, {79, 99, 0x44}}},
        {"empty_file", {{0, 0, 0x44}, {40, 50, 0x44}}},
        {"camera_looking_up", {{40, 50, 0x99}}},
        {"camera_zero_direction", {{40, 50, 0x99}}},
        {"camera_inside_sphere", {{0, 0, 0x22}, {79, 99, 0x22}}},
        {"camera_far_away", {{40, 50, 0x99}}},
        {"union_tie_spheres", {{40, 50, 0x11}}},
        {"intersection_tie_spheres", {{40, 50, 0x55}}},
        {"nan_radius_union_first", {{40, 50, 0x99}}},
        {"nan_radius_union_second", {{40, 50, 0x22}}},
        {"nan_radius_intersection_first", {{40, 50, 0x22}}},
        {"nan_radius_intersection_second", {{40, 50, 0x99}}},
        {"infinite_radius", {{0, 0, 0x55}}},
        {"minus_infinite_radius", {{40, 50, 0x99}}},
        // The ball at x = +1.2 shows on the left (cam_right is -x here).
        {"materials_four_deep", {{20, 50, 0x44}, {60, 50, 0x55}}},
        {"materials_five_deep", {{20, 50, 0x11}, {60, 50, 0x55}}},
        {"materials_six_deep", {{20, 50, 0xBB}, {60, 50, 0x66}}},
        {"material_end_without_material", {{40, 50, 0x00}}},
        {"colours_above_fifteen", {{66, 50, 0x33}, {40, 50, 0x32}, {13, 50, 0xFF}}},
        {"colour_word_high_byte", {{40, 50, 0xCC}}},
        {"grazing_cube_face", {{40, 49, 0x22}, {40, 50, 0x33}, {40, 51, 0x11}}},
        {"grazing_modulus_slabs", {{40, 50, 0x33}}},
        {"first_distance_exactly_far_limit", {{0, 0, 0x66}, {40, 50, 0x66}, {79, 99, 0x66}}},
        {"two_steps_exactly_far_limit", {{0, 0, 0x66}, {40, 50, 0x66}, {79, 99, 0x66}}},
        {"first_distance_far_limit_centre_ray", {{40, 50, 0x69}, {39, 50, 0x99}}},
        {"two_steps_far_limit_centre_ray", {{40, 50, 0x69}, {39, 50, 0x99}}},
        {"just_past_far_limit", {{40, 50, 0x99}}},
        {"far_limit_passed_below_float_rounding", {{0, 0, 0x99}, {40, 50, 0x99}}},
        {"hit_near_the_last_step", {{0, 50, 0x33}, {79, 50, 0x22}}},
        {"pixel_80_is_off_centre", {{40, 50, 0x59}, {40, 49, 0x99}}},
        {"row_50_is_off_centre", {{40, 50, 0x59}, {39, 50, 0x99}}},
        {"material_carried_to_next_evaluation", {{60, 50, 0x55}}},
        {"material_open_without_object", {{0, 0, 0x77}, {79, 99, 0x77}}},
        {"first_distance_equals_hit_epsilon", {{40, 50, 0x99}}},
        {"first_distance_below_hit_epsilon", {{40, 50, 0x66}}},
        {"flags_f500", {{0, 0, 0x55}, {40, 50, 0xCC}}},
        {"flags_0f01", {{0, 0, 0xFF}}},
        {"push_twice_same_pending", {{40, 50, 0x55}}},
    };
    // Attaches probes by name, so the scenes above can be reordered freely.
    for (const auto& [name, probes] : expectations) {
        bool found = false;
        for (Scene& scene : s) {
            if (scene.name == name) {
                scene.probes = probes;
                found = true;
            }
        }
        // A renamed or mistyped scene would otherwise lose its probes without anyone noticing, so
        // the whole run stops here.
        if (!found) {
            std::fprintf(stderr, "expectation for unknown scene %s\n", name.c_str());
            std::abort();
        }
    }
    return s;
}

// ---- running the viewer ----

// Scratch files go straight into the temporary folder, named after the
// scene and this process, and are removed after each run.
std::filesystem::path scratch_file(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("mosview_reference_" + std::to_string(getpid()) + "_" + name);
}

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
    // Binary mode keeps a 0x0A byte from being translated on some platforms. The stream closes
    // when the function returns, so the data is written out before the viewer opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the size check in the test then
    // reports.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Draws `bytes` with mosview; returns the exit status and fills `cells`.
int run_viewer(const std::string& name, const Bytes& bytes, bool one_thread, Bytes& cells) {
    auto scene_path = scratch_file(name + ".mvs");
    auto cells_path = scratch_file(name + ".cells");
    write_bytes(scene_path, bytes);
    // Makes sure that the cells read afterwards come from this run. Removing a path that does not
    // exist is not an error here.
    std::filesystem::remove(cells_path);
#ifdef __EMSCRIPTEN__
    // No other processes in WebAssembly: mosview's start-up runs here, on
    // the same file, with the display that --dump-cells gives it.
    static Viewer viewer;
    FileDisplay files;
    files.dump_path = cells_path.c_str();
    Display display = file_display(&files);
    // The leading :: picks the viewer's own function; without it the name would mean the one being
    // defined here. The thread count is given explicitly, 4 for scenes that do not depend on the
    // order of rays.
    int status = ::run_viewer(&viewer, scene_path.c_str(), one_thread ? 1 : 4, &display);
    // Turns a failed dump into a non-zero status, so the caller's check covers it too.
    if (files.failed) status = -1;
#else
    std::vector<std::string> args;
    // Without this option the viewer chooses its own number of threads.
    if (one_thread) args.insert(args.end(), {"--threads", "1"});
    args.insert(args.end(), {"--dump-cells", cells_path.string(), scene_path.string()});
    const int status = run_program(std::string(MOS_BIN_DIR) + "/mosview", args).status;
#endif
    // Has to come before the clean-up below, which deletes the dump.
    cells = read_bytes(cells_path);
    std::filesystem::remove(scene_path);
    std::filesystem::remove(cells_path);
    return status;
}

std::string describe_differences(const Bytes& expected, const Bytes& actual) {
    std::ostringstream out;
    int shown = 0, total = 0;
    // Walks the cells as pairs of bytes, character first and attribute second. Both vectors must
    // hold REF_VIDEO_BYTES, which the test asserts before it gets here.
    for (size_t cell = 0; cell < REF_VIDEO_BYTES / 2; cell++) {
        uint8_t ec = expected[2 * cell], ea = expected[2 * cell + 1];
        uint8_t ac = actual[2 * cell], aa = actual[2 * cell + 1];
        if (ec == ac && ea == aa) continue;
        total++;
        // Prints the first eight differences, while `total` goes on counting the rest. Cell 4040,
        // for example, is row 50, column 40, pixels 80 and 81.
        if (shown++ < 8) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "  row %zu column %zu (pixels %zu,%zu): expected attribute %02X char %02X, viewer %02X char %02X\n",
                          cell / 80, cell % 80, 2 * (cell % 80), 2 * (cell % 80) + 1, ea, ec, aa, ac);
            out << line;
        }
    }
    out << "  " << total << " of 8000 cells differ\n";
    return out.str();
}

// The program as the viewer loads it (the first 4096 bytes, zero past the
// file's end), one instruction a line.
std::string program_in_words(Bytes bytes) {
    // Works on its own copy of the bytes, so the scene is not changed. The resize cuts a longer
    // file and fills a shorter one with zeros.
    bytes.resize(REF_FILE_BUFFER_SIZE, 0);
    return "  the program:\n" + list_program(bytes.data(), bytes.size());
}

struct ViewerReference : ::testing::TestWithParam<Scene> {};

TEST_P(ViewerReference, ViewerDrawsTheSameCells) {
    const Scene& scene = GetParam();
    // The reference is drawn and probed first. The viewer must then match it byte for byte, so the
    // probes hold for both drawings.
    Bytes expected = ref_draw(scene.bytes);
    // Fatal, because the probes index into the buffer next.
    ASSERT_EQ(expected.size(), REF_VIDEO_BYTES);
    for (const Probe& p : scene.probes) {
        // 160 bytes a row and 2 a cell, plus 1 for the attribute: cell (40, 50) is byte 8081. A
        // failed probe does not stop the test, so the comparison with the viewer is reported as
        // well.
        EXPECT_EQ(expected[static_cast<size_t>(p.row * 160 + p.column * 2 + 1)], p.attribute)
            << "reference drawing, cell row " << p.row << " column " << p.column;
    }

    // Scenes whose picture depends on the order of the rays are drawn on one
    // thread; the others with the viewer's default threads.
    Bytes actual;
    ASSERT_EQ(run_viewer(scene.name, scene.bytes, scene.one_thread, actual), 0);
    // Fatal as well: describe_differences reads both buffers to their full length.
    ASSERT_EQ(actual.size(), REF_VIDEO_BYTES);
    // The text after << is built only when the check fails, so matching scenes do not pay for the
    // list of differences or the disassembly.
    EXPECT_TRUE(expected == actual) << "scene " << scene.name << (scene.one_thread ? " (--threads 1)" : "")
                                    << ":\n" << describe_differences(expected, actual) << program_in_words(scene.bytes);
}

// Scene names become test names, so a single scene can be selected with a test filter.
INSTANTIATE_TEST_SUITE_P(Scenes, ViewerReference, ::testing::ValuesIn(all_scenes()),
                         [](const ::testing::TestParamInfo<Scene>& scene) { return scene.param.name; });

// ---- the reference itself against the values the viewer's tests check ----

RefVec3 ref_vec(Triple t) { return RefVec3{t.x, t.y, t.z}; }

TEST(ViewerReferenceSelfCheck, PixelCoordinatesDriftByFloatSteps) {
    // Stepped as the reference's raster steps them.
    auto check = [](float start, const auto& table) {
        for (const CoordinateBits& c : table) {
            float x = start;
            for (int i = 0; i < c.steps; i++) x = x + 0.02f;
            EXPECT_EQ(bits_of(x), c.bits) << c.steps << " steps from " << start;
        }
    };
    check(-1.6f, PIXEL_X_BITS);
    check(-1.0f, PIXEL_Y_BITS);
}

TEST(ViewerReferenceSelfCheck, TopLeftRayOfExampleCameras) {
    auto viewer = std::make_unique<RefViewer>();
    for (const CameraBasis& c : CAMERA_BASES) {
        // ref_camera_ray reads the direction and the pixel position, and leaves the camera's axes
        // and the ray in the same object, so all three inputs are set before each call.
        viewer->camera_direction = ref_vec(c.direction);
        // These bits are -1.6f, the left edge; together with -1 for the row this is the top-left
        // pixel.
        viewer->pixel_x = from_bits(0xBFCCCCCD);
        viewer->pixel_y = -1.0f;
        ref_camera_ray(*viewer);
        // The axes must match exactly, while the ray below may differ by a few units in the last
        // place, which is what EXPECT_FLOAT_EQ allows.
        EXPECT_EQ(viewer->cam_right.x, c.right.x);
        EXPECT_EQ(viewer->cam_right.y, c.right.y);
        EXPECT_EQ(viewer->cam_right.z, c.right.z);
        EXPECT_EQ(viewer->cam_up.x, c.up.x);
        EXPECT_EQ(viewer->cam_up.y, c.up.y);
        EXPECT_EQ(viewer->cam_up.z, c.up.z);
        EXPECT_FLOAT_EQ(viewer->ray_dir.x, c.top_left.x);
        EXPECT_FLOAT_EQ(viewer->ray_dir.y, c.top_left.y);
        EXPECT_FLOAT_EQ(viewer->ray_dir.z, c.top_left.z);
    }
}

TEST(ViewerReferenceSelfCheck, DistanceAndRepeatExamples) {
    std::vector<BoxDistance> boxes(std::begin(BOX_DISTANCES), std::end(BOX_DISTANCES));
    // Joins both tables so that one loop covers ordinary and NaN cases.
    boxes.insert(boxes.end(), std::begin(BOX_DISTANCES_WITH_A_NAN), std::end(BOX_DISTANCES_WITH_A_NAN));
    for (const BoxDistance& c : boxes) {
        const RefVec3 o = ref_vec(c.offset);
        const Extended d = ref_box_distance(RefXVec3{o.x, o.y, o.z}, ref_vec(c.half_size));
        // NaN needs its own test because it is unequal even to itself. For rows marked `root` the
        // table holds the squared distance, and the root is taken here in Extended so that the
        // expected value is not rounded to the table's type first.
        if (c.nan) EXPECT_TRUE(ext_is_nan(d));
        else EXPECT_EQ(d, c.root ? ext_sqrt(Extended{c.distance}) : Extended{c.distance}) << c.distance;
    }
    for (const SphereDistance& c : SPHERE_DISTANCES)
        EXPECT_EQ(ref_sphere_distance(ref_vec(c.point), ref_vec(c.centre), c.radius), c.distance) << c.distance;
    for (const RepeatedCoordinate& c : REPEATED_COORDINATES) {
        // Each component alone, the same in every place.
        const RefXVec3 got = ref_repeat_point(RefVec3{c.in, c.in, c.in});
        EXPECT_EQ(got.x, c.out) << c.in;
        EXPECT_EQ(got.y, c.out) << c.in;
        EXPECT_EQ(got.z, c.out) << c.in;
    }
}

TEST(ViewerReferenceSelfCheck, SphereFileAndFiveNestedMaterials) {
    auto viewer = std::make_unique<RefViewer>();
    ref_load(*viewer, file(0x0100, FROM_Z3, LOOK_DOWN_Z, material(2, sphere(1, {0, 0, 0}))));
    // ref_evaluate_scene is called directly here, so its inputs, the point and the current
    // material, are set by hand after loading. The point is 3 from the centre of a sphere of
    // radius 1, hence the distance of 2 below.
    viewer->point_stack[0] = {0, 0, 3};
    viewer->material_stack[0] = 4;
    RefEntry e = ref_evaluate_scene(*viewer);
    EXPECT_EQ(e.material, 2);
    EXPECT_EQ(e.distance, 2.0f);

    Bytes inner = sphere(1, {0, 0, 0});
    // Wraps from the inside out: 5 ends up directly around the sphere and 1 outermost.
    for (uint16_t c : std::initializer_list<uint16_t>{5, 4, 3, 2, 1}) inner = material(c, inner);
    ref_load(*viewer, file(0, FROM_Z3, LOOK_DOWN_Z, inner));
    viewer->point_stack[0] = {0, 0, 3};
    viewer->material_stack[0] = 4;
    // The sphere is pushed while the innermost block is current, so it keeps colour 5 whatever
    // happens to the slots afterwards.
    EXPECT_EQ(ref_evaluate_scene(*viewer).material, 5);
    // After five opens the slots hold 5, 4, 3, 2, 1 and the initial 4 is gone. Each end moves them
    // up by one and leaves the last slot as it was: 4, 3, 2, 1, 1, then 3, 2, 1, 1, 1, and so on
    // until all five are 1.
    for (int slot = 0; slot < 5; slot++) EXPECT_EQ(viewer->material_stack[slot], 1) << slot;

    Bytes picture = ref_draw(file(0x0100, FROM_Z3, LOOK_DOWN_Z, material(2, sphere(1, {0, 0, 0}))));
    EXPECT_EQ(picture[50 * 160 + 40 * 2 + 1], 0x22);  // pixels 80 and 81 of row 50
    EXPECT_EQ(picture[1], 0x11);                      // the top-left corner misses
    // The half-block character that splits the cell: its right half takes the low four bits of the
    // attribute and its left half the high four.
    EXPECT_EQ(picture[0], 0xDE);
}

}  // namespace
