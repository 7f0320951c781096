// Exact pruning: a state that passes over union blocks and one that runs
// every step, side by side at every evaluation of every ray of a frame,
// must give the same distance bits, material and material slots. The
// scenes reach each condition pruning keeps: members wrapped in a material
// (whose slot effect a skipped block must still have), repetitions whose
// cells change under the members, members made of a solid and an
// intersection, NaN operands, a solid whose pending distance is pushed
// again later, and a program with no run, which must keep its steps and
// pay nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "platform/bits_as.h"
#include "platform/fpu.h"
#include "test_support/scene_bytes.h"
#include "viewer/loaded_scene.h"
#include "viewer/march.h"
#include "viewer/program_check.h"
#include "viewer/raster.h"

namespace {

// Both states at each point: the pruned one's result, after comparing it
// with the plain one's.
struct SideBySide {
    EvalState* pruned;
    EvalState* plain;
    uint64_t evaluations = 0, mismatches = 0;
    std::string first;
};

Vec3& field_point(SideBySide* f) { return ray_point(f->pruned); }
void field_begin_ray(SideBySide* f) {
    ray_point(f->plain) = ray_point(f->pruned);
    begin_ray(f->pruned);
    begin_ray(f->plain);
}
DistanceEntry field_evaluate(SideBySide* f) {
    ray_point(f->plain) = ray_point(f->pruned);
    const DistanceEntry got = evaluate_scene(f->pruned), want = evaluate_scene(f->plain);
    ++f->evaluations;
    if (bits_as<uint32_t>(got.distance) != bits_as<uint32_t>(want.distance) ||
        got.material != want.material || std::memcmp(f->pruned->material, f->plain->material, MATERIAL_SLOTS) != 0) {
        if (f->mismatches++ == 0) {
            const Vec3 p = ray_point(f->pruned);
            char text[160];
            std::snprintf(text, sizeof text, "at (%a, %a, %a): pruned %a in %u, plain %a in %u",
                          static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                          static_cast<double>(got.distance), got.material, static_cast<double>(want.distance),
                          want.material);
            f->first = text;
        }
    }
    return got;
}

struct PruningCase {
    std::string name;
    std::vector<uint8_t> bytes;
    bool pruned;    // the program has blocks
    int row_step;   // every row_step-th row of the frame
};

void PrintTo(const PruningCase& c, std::ostream* out) { *out << c.name; }

uint16_t background(int colour) { return static_cast<uint16_t>(colour << BACKGROUND_SHIFT); }

std::vector<PruningCase> cases() {
    std::vector<PruningCase> out;
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    {
        // A ground and a row of wrapped spheres and boxes in one union run.
        SceneBytes p(background(1), {0, 1.2f, 9}, {0, -0.15f, -1});
        p.cube({30, 0.5f, 30}, {0, -1, 0});
        for (int i = 0; i < 16; ++i) {
            p.material(static_cast<uint16_t>(2 + i % 13));
            if (i % 3 == 0) p.cube({0.3f, 0.4f, 0.3f}, {static_cast<float>(i - 8), 0, static_cast<float>(-i % 4)});
            else p.sphere(0.4f, {static_cast<float>(i - 8), 0.2f, static_cast<float>(-(i * 7) % 5)});
            p.op(OP_MATERIAL_END).op(OP_UNION);
        }
        out.push_back({"row_of_solids", p.end().bytes, true, 1});
    }
    {
        // A run inside a repetition, seen from inside the lattice: rays cross
        // cells, and every crossing must end the blocks' bounds.
        SceneBytes p(background(0), {0.31f, 0.12f, 0.27f}, {0.5f, 0.2f, -0.84f});
        p.op(OP_MODULUS).cube({0.5f, 0.02f, 0.5f}, {0, -0.45f, 0});
        for (int i = 0; i < 12; ++i) {
            const float t = static_cast<float>(i) * 0.09f - 0.45f;
            p.material(static_cast<uint16_t>(1 + i));
            if (i % 2 == 0) p.sphere(0.05f, {t, -t, 0.3f * t});
            else p.cube({0.04f, 0.3f, 0.04f}, {-t, 0.1f, t});
            p.op(OP_MATERIAL_END).op(OP_UNION);
        }
        p.op(OP_MODULUS_END);
        out.push_back({"run_in_cells", p.end().bytes, true, 1});
    }
    {
        // Members made of a solid and an intersection with a ball, as the
        // big bench scene has them, unwrapped and wrapped.
        SceneBytes p(background(1), {0.5f, 0.8f, 6}, {-0.05f, -0.1f, -1});
        p.sphere(0.2f, {0, 0, -3});
        for (int i = 0; i < 12; ++i) {
            if (i % 2) p.material(static_cast<uint16_t>(3 + i));
            p.sphere(0.5f, {static_cast<float>(i % 4) - 1.5f, static_cast<float>(i / 4) - 1, 0});
            if (i % 2) p.op(OP_MATERIAL_END);
            p.sphere(1.8f, {0, 0, 0.2f}).op(OP_INTERSECTION).op(OP_UNION);
        }
        out.push_back({"composite_members", p.end().bytes, true, 1});
    }
    {
        // The slots a skipped wrapped block leaves. Four materials deep the
        // slots are (13, 12, 11, 10, m), m the current material; each
        // wrapped member makes slot 4 take slot 3 (10), which the four
        // OP_MATERIAL_ENDs then bring down to slot 0: the last sphere is in
        // colour 10, where a block skipped without that effect would leave
        // it in m. The OP_MATERIAL left open at the end makes m 7 for the
        // ray's next evaluation.
        SceneBytes p(background(0), {0, 0, 6}, {0, 0, -1});
        p.material(10).material(11).material(12).material(13).sphere(0.3f, {2.5f, 1.5f, 0});
        for (int i = 0; i < 8; ++i) {
            p.material(static_cast<uint16_t>(1 + i)).sphere(0.3f, {static_cast<float>(i) * 0.6f - 2, -1, 0});
            p.op(OP_MATERIAL_END).op(OP_UNION);
        }
        p.op(OP_MATERIAL_END).op(OP_MATERIAL_END).op(OP_MATERIAL_END).op(OP_MATERIAL_END);
        p.sphere(0.8f, {0, 0.6f, 0}).op(OP_UNION).material(7);
        out.push_back({"slot_four_of_a_skipped_block", p.end().bytes, true, 1});
    }
    {
        // A NaN operand ends a run: the members around it form no block
        // that holds it.
        SceneBytes p(background(2), {0, 0.5f, 7}, {0, -0.1f, -1});
        p.cube({20, 0.2f, 20}, {0, -1, 0});
        for (int i = 0; i < 11; ++i) {
            p.material(static_cast<uint16_t>(1 + i)).sphere(i == 5 ? NaN : 0.35f, {static_cast<float>(i) - 5, 0, 0});
            p.op(OP_MATERIAL_END).op(OP_UNION);
        }
        out.push_back({"nan_operand_in_a_run", p.end().bytes, true, 1});
    }
    {
        // A solid in the middle of a run whose pending distance a later
        // OP_PUSH takes again: it is no member, and the run around it is cut.
        SceneBytes p(background(3), {0, 0.5f, 7}, {0, -0.1f, -1});
        p.cube({20, 0.2f, 20}, {0, -1, 0});
        for (int i = 0; i < 12; ++i) {
            if (i == 6) p.op(OP_SPHERE).f(0.4f).v({1, 0.5f, -1}).op(OP_PUSH).op(OP_UNION);
            p.material(static_cast<uint16_t>(1 + i)).sphere(0.35f, {static_cast<float>(i) - 5, 0, 0});
            p.op(OP_MATERIAL_END).op(OP_UNION);
        }
        p.material(14).op(OP_PUSH).op(OP_MATERIAL_END).op(OP_UNION);
        out.push_back({"pending_distance_taken_again", p.end().bytes, true, 1});
    }
    // Unions of spheres at random, of two to four blocks each: a ray passes
    // some blocks and not others, in turn, so that a block skipped wrongly
    // (onto its last member rather than past it, say) shows in the next
    // block's key.
    std::mt19937 random(13);
    std::uniform_real_distribution<float> spread(-2, 2), size(0.15f, 0.6f);
    for (int members : {13, 20, 29}) {
        SceneBytes p(background(1), {0.3f, 0.4f, 7}, {-0.04f, -0.05f, -1});
        p.sphere(size(random), {spread(random), spread(random), spread(random)});
        for (int i = 1; i < members; ++i) {
            if (i % 5 == 0) p.material(static_cast<uint16_t>(2 + i % 13));
            p.sphere(size(random), {spread(random), spread(random), spread(random)});
            if (i % 5 == 0) p.op(OP_MATERIAL_END);
            p.op(OP_UNION);
        }
        out.push_back({"random_union_of_" + std::to_string(members), p.end().bytes, true, 2});
    }
    // The grazing scene's 120 spheres, on every eighth row.
    out.push_back({"grazing", grazing_scene(), true, 8});
    {
        // Three unions: no run, no pruning, the steps as decoded.
        SceneBytes p(background(1), {0, 0.6f, 4}, {0, -0.2f, -1});
        p.material(8).cube({5, 0.1f, 5}, {0, -1.1f, 0}).op(OP_MATERIAL_END);
        p.material(12).sphere(0.8f, {-0.6f, -0.2f, 0}).op(OP_MATERIAL_END).op(OP_UNION);
        p.material(9).cube({0.4f, 0.4f, 0.4f}, {0.9f, -0.6f, 0.3f}).op(OP_MATERIAL_END).op(OP_UNION);
        out.push_back({"short_union", p.end().bytes, false, 1});
    }
    return out;
}

class Pruning : public ::testing::TestWithParam<PruningCase> {};

TEST_P(Pruning, GivesTheUnprunedEvaluationAtEveryStep) {
    fpu_init();
    const PruningCase& c = GetParam();
    static LoadedScene scene;
    load_scene_bytes(&scene, c.bytes.data(), c.bytes.size());
    ASSERT_TRUE(check_program(scene.file_buffer).ok);
    static EvalState pruned, plain;
    eval_state_init(&pruned, scene.file_buffer);
    eval_state_init(&plain, scene.file_buffer, false);
    EXPECT_EQ(pruned.prune.on, c.pruned);
    if (!c.pruned) {
        EXPECT_EQ(std::memcmp(pruned.code, plain.code, sizeof pruned.code), 0);
    }
    const Camera camera = make_camera(scene.header.camera_position, scene.header.camera_direction);
    float pixel_x[SCREEN_WIDTH], pixel_y[SCREEN_HEIGHT];
    column_coordinates(pixel_x);
    row_coordinates(pixel_y);
    SideBySide both{&pruned, &plain, 0, 0, ""};
    for (int r = 0; r < SCREEN_HEIGHT; r += c.row_step)
        for (int i = 0; i < SCREEN_WIDTH; ++i) march_field(&camera, pixel_x[i], pixel_y[r], scene.background_colour, &both);
    EXPECT_EQ(both.mismatches, 0u) << both.first;
    if (c.pruned) {
        EXPECT_GT(pruned.prune.skipped, both.evaluations / 50) << "of " << both.evaluations << " evaluations";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, Pruning, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<PruningCase>& param) { return param.param.name; });

// The rounding margins. Each case is a ray's points, set one after the
// other, where a member A of a block wins against the entry B before it by
// less than a rounding: the bound from A's last distance, less the path,
// must not say that A loses. Found by a directed search over points along
// an axis that move straight towards A's face (where the bound is tight)
// with B one step or a few above A. With its margin taken out, each case
// skips A's block and gives B's entry; with the margins the viewer uses,
// it gives A's. Halved, neither margin is caught by these or by any case
// the search found: both have slack (the relative one covers two roundings
// of 2^-24 on each side, where what can be gained is half a step of a
// float at a binade's bottom; the size one is some thousand times the
// double roundings it covers).
struct MarginCase {
    std::string name;
    float b_centre, b_half;  // B's centre and half-size along x
    float a_centre, a_half;  // A's
    std::vector<Vec3> points;
    PruneMargins weakened;   // the margins without the one this case needs
};

void PrintTo(const MarginCase& c, std::ostream* out) { *out << c.name; }

constexpr uint8_t B_COLOUR = 1, A_COLOUR = 2;

// B pushed, then a block of four members: A and three spheres far off.
std::vector<uint8_t> margin_scene(const MarginCase& c) {
    SceneBytes p(background(0));
    p.material(B_COLOUR).cube({c.b_half, 8, 8}, {c.b_centre, 0, 0}).op(OP_MATERIAL_END);
    p.material(A_COLOUR).cube({c.a_half, 8, 8}, {c.a_centre, 0, 0}).op(OP_MATERIAL_END).op(OP_UNION);
    for (int i = 0; i < 3; ++i)
        p.material(3).sphere(0.1f, {0, 50 + 5 * static_cast<float>(i), 0}).op(OP_MATERIAL_END).op(OP_UNION);
    return p.end().bytes;
}

const MarginCase MARGIN_CASES[] = {
    // The floats' roundings: A's distance at the first point, 1 + 7.5
    // steps of 2^-23, is halfway and rounds up by 2^-24; at the second,
    // 1 - 0.75 steps of 2^-24, it rounds down to 1 - 2^-24, where B's is 1.
    // The first float less the path is 1 + 2^-26: without the relative
    // margin A seems to lose.
    {"float_roundings", -0x1.0cccccp+0f, 0x1p-2f, 0x1.b33334p+0f, 0x1p-1f,
     {{0x1.999928p-3f, 0, 0}, {0x1.9999a6p-3f, 0, 0}}, {0, PRUNE_MARGINS.size}},
    // The double arithmetic's roundings: distances of 2^-54 or so, after
    // a path of sqrt(45) whose doubles step by 2^-50. The key (A's distance
    // plus the path) and the path at the next point each round away more
    // than A's lead over B, and far more than the relative margin of such
    // distances: only the size margin, in proportion to the path, covers
    // them.
    {"double_roundings", 0x1.ff7ffcp-31f, 0x1.ffffp-41f, 0x1p-29f, 0x1p-30f,
     {{-6, 3, 0}, {0x1.ffffeep-31f, 0, 0}, {0x1.fffffep-31f, 0, 0}}, {PRUNE_MARGINS.relative, 0}},
};

// How many of the points give the pruned state, with these margins,
// other than the plain one; and whose entry the plain one gives at the
// last (the plain state keeps nothing from one evaluation to the next that
// this program changes).
struct MarginRun {
    uint64_t mismatches;
    uint8_t last_winner;
    std::string first;
};

MarginRun run_margins(const MarginCase& c, PruneMargins margins) {
    static LoadedScene scene;
    const std::vector<uint8_t> bytes = margin_scene(c);
    load_scene_bytes(&scene, bytes.data(), bytes.size());
    EXPECT_TRUE(check_program(scene.file_buffer).ok);
    static EvalState pruned, plain;
    eval_state_init(&pruned, scene.file_buffer);
    eval_state_init(&plain, scene.file_buffer, false);
    EXPECT_TRUE(pruned.prune.on);
    pruned.prune.margins = margins;
    SideBySide both{&pruned, &plain, 0, 0, ""};
    field_point(&both) = c.points.front();
    field_begin_ray(&both);
    for (const Vec3& p : c.points) {
        field_point(&both) = p;
        field_evaluate(&both);
    }
    return MarginRun{both.mismatches, evaluate_scene(&plain).material, both.first};
}

class PruningMargins : public ::testing::TestWithParam<MarginCase> {};

TEST_P(PruningMargins, HoldWhereAMemberWinsByARoundingAndAreEachNeeded) {
    fpu_init();
    const MarginCase& c = GetParam();
    const MarginRun full = run_margins(c, PRUNE_MARGINS);
    EXPECT_EQ(full.mismatches, 0u) << full.first;
    EXPECT_EQ(full.last_winner, A_COLOUR) << "A no longer wins at the last point: the case tests nothing";
    EXPECT_GT(run_margins(c, c.weakened).mismatches, 0u) << "the weakened margins went unseen";
    EXPECT_GT(run_margins(c, PruneMargins{0, 0}).mismatches, 0u) << "no margins went unseen";
}

INSTANTIATE_TEST_SUITE_P(Cases, PruningMargins, ::testing::ValuesIn(MARGIN_CASES),
                         [](const ::testing::TestParamInfo<MarginCase>& param) { return param.param.name; });

}  // namespace
