/*
 * Runs small hand-built scene programs through the interpreter at points where the answer can be
 * worked out by hand, and checks the distance, the material and in places the material slots left
 * behind. Evaluation takes a program from bytes to a state ready to run. The slots live in that
 * state and carry over from one evaluation to the next, so the order of calls on one object
 * matters. Many programs are seen from (0, 0, 3), where a centred sphere of radius r is 3 - r
 * away. The last test compares evaluations with a reference interpreter instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/fpu.h"
#include "tests/reference/evaluation_agreement.h"
#include "viewer/interpreter.h"
#include "viewer/loaded_scene.h"
#include "viewer/program_check.h"
#include "test_support/scene_bytes.h"

namespace {

// One program, loaded and ready to be evaluated at chosen points. The constructor's steps build on
// each other: the check and the state both read the buffer that loading fills.
struct Evaluation {
    LoadedScene scene;
    EvalState state;

    explicit Evaluation(const std::vector<uint8_t>& file) {
        fpu_init();
        load_scene_bytes(&scene, file.data(), file.size());
        // EXPECT and not ASSERT: gtest's ASSERT macros return from the function they are in, which
        // a constructor does not allow. A refused program is reported and the set-up goes on.
        EXPECT_TRUE(check_program(scene.file_buffer).ok);
        eval_state_init(&state, scene.file_buffer);
        // Slot 0 is the current material, the one a solid outside any material block takes. Set
        // after eval_state_init, so that this value stands.
        state.material[0] = DEFAULT_MATERIAL;
    }
    DistanceEntry at(Vec3 point) {
        // Only the point changes between calls; the slots stay as the previous evaluation left
        // them.
        ray_point(&state) = point;
        return evaluate_scene(&state);
    }
    // Widened to int so that gtest prints a mismatch as numbers rather than characters. The lists
    // compared with it hold five values and so rely on MATERIAL_SLOTS being 5.
    std::vector<int> slots() const { return {state.material, state.material + MATERIAL_SLOTS}; }
};

TEST(Interpreter, SphereInColourTwoSeenFromTheCamera) {
    Evaluation e(sphere_scene());
    DistanceEntry r = e.at({0, 0, 3});
    EXPECT_EQ(r.distance, 2.0f);
    EXPECT_EQ(r.material, 2);
    // Starting from {4, 0, 0, 0, 0}, OP_MATERIAL shifts the slots up to {2, 4, 0, 0, 0} and
    // OP_MATERIAL_END shifts them back down.
    EXPECT_EQ(e.slots(), (std::vector<int>{4, 0, 0, 0, 0}));
}

TEST(Interpreter, EmptyProgramGivesZeroInTheCurrentMaterial) {
    // Nothing is pushed, so there is no entry to give back: the distance is 0 at a point well away
    // from the origin, and the material is slot 0 as the constructor set it.
    Evaluation e(SceneBytes().end().bytes);
    DistanceEntry r = e.at({5, 5, 5});
    EXPECT_EQ(r.distance, 0.0f);
    EXPECT_EQ(r.material, DEFAULT_MATERIAL);
}

// Two spheres at the same distance, in materials 1 and 5, or one with a
// NaN radius; union keeps the first entry, intersection the second.
TEST(Interpreter, UnionAndIntersectionTiesAndNaN) {
    const float NaN = std::nanf("");
    struct Case {
        float second_radius;
        uint16_t combine;
        int material;
        bool nan;
    } cases[] = {
        {1.0f, OP_UNION, 1, false},
        {1.0f, OP_INTERSECTION, 5, false},
        {NaN, OP_UNION, 1, false},
        {NaN, OP_INTERSECTION, 5, true},
    };
    for (const Case& c : cases) {
        Evaluation e(SceneBytes()
                         .material(1).sphere(1.0f, {0, 0, 0}).op(OP_MATERIAL_END)
                         .material(5).sphere(c.second_radius, {0, 0, 0}).op(OP_MATERIAL_END)
                         .op(c.combine)
                         .end()
                         .bytes);
        DistanceEntry r = e.at({0, 0, 3});
        EXPECT_EQ(r.material, c.material);
        EXPECT_EQ(std::isnan(r.distance), c.nan);
        // NaN equals nothing, itself included, so the distance is compared only where a number is
        // expected.
        if (!c.nan) {
            EXPECT_EQ(r.distance, 2.0f);
        }
    }
}

TEST(Interpreter, UnionPicksNearerIntersectionFarther) {
    SceneBytes nearer_second;
    nearer_second.material(1).sphere(1.0f, {0, 0, 0}).op(OP_MATERIAL_END).material(7).sphere(2.0f, {0, 0, 0}).op(
        OP_MATERIAL_END);
    // SceneBytes appends in place, so each program is built on a copy; otherwise the second would
    // follow the first one's OP_UNION and OP_END.
    Evaluation u(SceneBytes(nearer_second).op(OP_UNION).end().bytes);
    EXPECT_EQ(u.at({0, 0, 3}).material, 7);
    EXPECT_EQ(u.at({0, 0, 3}).distance, 1.0f);
    Evaluation i(SceneBytes(nearer_second).op(OP_INTERSECTION).end().bytes);
    EXPECT_EQ(i.at({0, 0, 3}).material, 1);
    EXPECT_EQ(i.at({0, 0, 3}).distance, 2.0f);
}

TEST(Interpreter, FiveNestedMaterialsLoseTheOutermostSlots) {
    SceneBytes program;
    // Five slots hold five colours: after the fifth OP_MATERIAL they are {5, 4, 3, 2, 1} and the
    // default 4 has dropped off the end. Each OP_MATERIAL_END shifts down and leaves the last slot
    // as it was, giving {4, 3, 2, 1, 1} and, after the fifth, all ones.
    for (uint16_t c = 1; c <= 5; ++c) program.material(c);
    program.sphere(1.0f, {0, 0, 0});
    for (int i = 0; i < 5; ++i) program.op(OP_MATERIAL_END);
    // An object after the outermost block takes the repeated deepest colour.
    program.material(9).op(OP_MATERIAL_END).sphere(0.5f, {0, 0, 0}).op(OP_INTERSECTION).end();
    Evaluation e(program.bytes);
    DistanceEntry r = e.at({0, 0, 3});
    EXPECT_EQ(e.slots(), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(r.material, 1);
    // The small sphere is 3 - 0.5 = 2.5 away against 2 for the first, so the intersection keeps
    // the second entry.
    EXPECT_EQ(r.distance, 2.5f);
    // The current material is not reset between evaluations of one ray.
    EXPECT_EQ(e.at({0, 0, 3}).material, 1);
}

TEST(Interpreter, MaterialTakesTheLowByteOnly) {
    // The operand is 16 bits wide and a slot holds 8, so 0xAB13 is cut to 0x13.
    Evaluation e(SceneBytes().material(0xAB13).sphere(1.0f, {0, 0, 0}).op(OP_MATERIAL_END).end().bytes);
    EXPECT_EQ(e.at({0, 0, 3}).material, 0x13);
}

TEST(Interpreter, ModulusRepeatsAndRestoresThePoint) {
    // A sphere of radius 0.25 at the origin of every cell; the result is
    // rounded to float only at OP_PUSH.
    Evaluation e(SceneBytes().op(OP_MODULUS).sphere(0.25f, {0, 0, 0}).op(OP_MODULUS_END).end().bytes);
    EXPECT_EQ(e.at({1.0f, 0, 0}).distance, -0.25f);   // 1.0 folds to 0.0
    EXPECT_EQ(e.at({-1.0f, 0, 0}).distance, 0.75f);   // -1.0 stays -1.0
    // 3.25 folds to a quarter from the centre of its cell, exactly on the sphere's surface.
    EXPECT_EQ(e.at({3.25f, 0, 0}).distance, 0.0f);
    // OP_MODULUS_END must bring back the unfolded point: code that moves along the ray reads its
    // position from here.
    EXPECT_EQ(ray_point(&e.state).x, 3.25f);
}

TEST(Interpreter, NestedModuliStackPoints) {
    SceneBytes program;
    // Four is the deepest nesting check_program accepts. The first fold takes 2.0 to the origin,
    // where the cube gives -0.1, and the other three leave it there; each OP_MODULUS_END then
    // undoes one level.
    for (int i = 0; i < 4; ++i) program.op(OP_MODULUS);
    program.cube({0.1f, 0.1f, 0.1f}, {0, 0, 0});
    for (int i = 0; i < 4; ++i) program.op(OP_MODULUS_END);
    Evaluation e(program.end().bytes);
    EXPECT_NEAR(e.at({2.0f, 0, 0}).distance, -0.1f, 1e-7);
    EXPECT_EQ(ray_point(&e.state).x, 2.0f);
}

TEST(Interpreter, PendingDistanceReplacedAndPushedTwice) {
    // The first sphere's distance is replaced before any push; the second
    // is pushed twice and the union of equal entries keeps it.
    Evaluation e(SceneBytes()
                     .op(OP_SPHERE).f(5.0f).v({0, 0, 0})
                     .op(OP_SPHERE).f(1.0f).v({0, 0, 0})
                     .op(OP_PUSH).op(OP_PUSH).op(OP_UNION)
                     .end()
                     .bytes);
    EXPECT_EQ(e.at({0, 0, 3}).distance, 2.0f);
}

TEST(Interpreter, TopEntryWinsWhenSeveralAreLeft) {
    // No OP_UNION joins the two entries and the second material block stays open. The answer is
    // the entry pushed last: 3 - 2 = 1, in colour 6.
    Evaluation e(SceneBytes().sphere(1.0f, {0, 0, 0}).material(6).sphere(2.0f, {0, 0, 0}).end().bytes);
    DistanceEntry r = e.at({0, 0, 3});
    EXPECT_EQ(r.distance, 1.0f);
    EXPECT_EQ(r.material, 6);
}

} // namespace

namespace {

// The corners of decode_fused: each program is evaluated at a few points
// from a few states of the saved material slots, and every result (the
// distance's bits, the material and all five slots after) must be what the
// plain reference gives instruction by instruction.
TEST(Interpreter, FusedStepsGiveWhatTheirInstructionsGive) {
    // Each program puts a group of instructions that can be fused next to something that makes
    // fusing delicate. In the first, the second OP_PUSH comes after OP_MATERIAL_END, so it pushes
    // the sphere's distance again in the outer material; a fused step must therefore leave that
    // distance pending. The two entries tie and the union keeps colour 3.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"wrapped solid whose pending distance a second OP_PUSH takes",
         SceneBytes().material(3).sphere(1, {0, 0, 0}).op(OP_MATERIAL_END).op(OP_PUSH).op(OP_UNION).end().bytes},
        {"wrapped solid, a second OP_PUSH after an intersection",
         SceneBytes().sphere(2, {1, 0, 0}).material(7).cube({0.5f, 0.5f, 0.5f}, {0, 0, 0}).op(OP_MATERIAL_END)
             .op(OP_INTERSECTION).material(9).op(OP_PUSH).op(OP_MATERIAL_END).op(OP_UNION).end().bytes},
        {"OP_MATERIAL, solid, OP_PUSH and no OP_MATERIAL_END",
         SceneBytes().material(5).sphere(1, {0, 0, 0}).material(6).cube({0.4f, 0.4f, 0.4f}, {0.5f, 0, 0})
             .op(OP_UNION).end().bytes},
        {"OP_MATERIAL, solid, OP_PUSH, then another solid",
         SceneBytes().material(0x12).sphere(1, {0, 0, 0}).sphere(0.5f, {0, 0, 1}).op(OP_INTERSECTION)
             .op(OP_MATERIAL_END).end().bytes},
        {"wrapped solid right before an unmatched OP_MATERIAL_END",
         SceneBytes().material(11).sphere(1, {0, 0, 0}).op(OP_MATERIAL_END).op(OP_MATERIAL_END)
             .cube({0.5f, 0.5f, 0.5f}, {1, 0, 0}).op(OP_UNION).end().bytes},
        {"wrapped solid with a union, then an unmatched OP_MATERIAL_END at the end",
         SceneBytes().sphere(1, {0, 0, 0}).material(2).sphere(1, {0.5f, 0, 0}).op(OP_MATERIAL_END).op(OP_UNION)
             .op(OP_MATERIAL_END).end().bytes},
        {"solid fused with a union at the end of the program",
         SceneBytes().sphere(1, {0, 0, 0}).cube({0.5f, 0.5f, 0.5f}, {0, 0.5f, 0}).op(OP_UNION).end().bytes},
        {"wrapped cube fused with an intersection at the end of the program",
         SceneBytes().sphere(1.5f, {0, 0, 0}).material(4).cube({1, 1, 1}, {0, 0, 0}).op(OP_MATERIAL_END)
             .op(OP_INTERSECTION).end().bytes},
        {"solids under OP_MODULUS, the last one fused with a union",
         SceneBytes().op(OP_MODULUS).material(8).sphere(0.3f, {0, 0, 0}).op(OP_MATERIAL_END)
             .cube({0.1f, 0.1f, 0.4f}, {0, 0, 0}).op(OP_UNION).op(OP_MODULUS_END).end().bytes},
    };
    const Vec3 points[] = {{0, 0, 3}, {0.5f, 0, 0}, {0.25f, 0.75f, -0.5f}, {1, 0, 0}, {std::nanf(""), 0, 0}};
    // The second row has different values in all slots, so a wrong shift shows. In the unmatched
    // OP_MATERIAL_END case it goes from {4, 9, 10, 0x13, 0xFF} to {9, 10, 0x13, 0x13, 0x13} and
    // the cube takes 9; the first row would leave only zeros.
    const uint8_t starts[][MATERIAL_SLOTS] = {{4, 0, 0, 0, 0}, {4, 9, 10, 0x13, 0xFF}};
    fpu_init();
    for (const Case& c : cases) {
        LoadedScene scene;
        load_scene_bytes(&scene, c.file.data(), c.file.size());
        ASSERT_TRUE(check_program(scene.file_buffer).ok) << c.what;
        auto reference = std::make_unique<mosref::RefViewer>();
        // The reference gets a copy of the whole buffer as loaded, not the case's own bytes, so
        // both sides read the same program, whatever follows its end included.
        mosref::ref_load(*reference, {scene.file_buffer, scene.file_buffer + FILE_BUFFER_SIZE});
        EvalState state;
        eval_state_init(&state, scene.file_buffer);
        for (const auto& start : starts) {
            // Puts the slots back to a known start, since the points of the previous row have
            // moved them.
            std::memcpy(state.material, start, MATERIAL_SLOTS);
            // The slots carry from each evaluation to the next, as along a ray.
            for (Vec3 p : points) EXPECT_EQ(evaluation_mismatch(&state, reference.get(), p), "") << c.what;
        }
    }
}

} // namespace
