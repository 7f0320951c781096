#include <gtest/gtest.h>

#include <cmath>

#include "platform/fpu.h"
#include "viewer/loaded_scene.h"
#include "viewer/march.h"
#include "viewer/program_check.h"
#include "test_support/float_bits.h"
#include "test_support/scene_bytes.h"

namespace {

// Marches the centre-ish ray (pixel_x = pixel_y = 0) straight down -z
// from the camera, so that every distance below is exact.
struct March {
    LoadedScene scene;
    EvalState state;
    Camera camera;

    March(const std::vector<uint8_t>& file, Vec3 position = {0, 0, 0}, Vec3 direction = {0, 0, -1}) {
        fpu_init();
        load_scene_bytes(&scene, file.data(), file.size());
        EXPECT_TRUE(check_program(scene.file_buffer).ok);
        eval_state_init(&state, scene.file_buffer);
        camera = make_camera(position, direction);
    }
    int colour(uint8_t background = 9) { return march_ray(&camera, 0.0f, 0.0f, background, &state); }
};

TEST(March, HitFarAndCameraInsideSolid) {
    EXPECT_EQ(March(SceneBytes().material(2).sphere(1, {0, 0, -5}).op(OP_MATERIAL_END).end().bytes).colour(), 2);
    EXPECT_EQ(March(SceneBytes().sphere(1, {0, 0, -20}).end().bytes).colour(9), 9);
    EXPECT_EQ(March(SceneBytes().sphere(1, {0, 0, -20}).end().bytes).colour(0), 0);
    EXPECT_EQ(March(SceneBytes().material(7).sphere(1, {0, 0, 0}).op(OP_MATERIAL_END).end().bytes).colour(), 7);
    // No material: every hit is the default.
    EXPECT_EQ(March(SceneBytes().sphere(1, {0, 0, -5}).end().bytes).colour(), DEFAULT_MATERIAL);
    EXPECT_EQ(March(SceneBytes().end().bytes).colour(), DEFAULT_MATERIAL);
}

TEST(March, HitThresholdIsStrict) {
    // A sphere of radius -d at the camera gives distance d everywhere
    // along the ray's first step.
    const float epsilon = from_bits(0x36A7C5AC);
    ASSERT_EQ(HIT_EPSILON, epsilon);
    const float below = std::nextafter(epsilon, 0.0f);
    EXPECT_EQ(March(SceneBytes().material(5).sphere(-below, {0, 0, 0}).op(OP_MATERIAL_END).end().bytes).colour(), 5);
    // At exactly the threshold the ray goes on; the distances then double
    // at every step and the ray ends past the far limit.
    EXPECT_EQ(March(SceneBytes().material(5).sphere(-epsilon, {0, 0, 0}).op(OP_MATERIAL_END).end().bytes).colour(), 9);
}

TEST(March, ExactlyTwelveIsNotPastTheFarLimit) {
    // From the origin along -z: the plane face of a huge box at z = -12.5
    // gives 12.5, too far; one at -12 gives exactly 12 and the march goes
    // on to hit it.
    auto wall = [](float z) {
        return SceneBytes().material(6).cube({100, 100, 0.5f}, {0, 0, z - 0.5f}).op(OP_MATERIAL_END).end().bytes;
    };
    EXPECT_EQ(March(wall(-12.0f)).colour(), 6);
    EXPECT_EQ(March(wall(-12.0f - 1.0f / 1024)).colour(), 9);
    // Two steps, 4 and then 8, summing to exactly 12: the wall at -12 and
    // a sphere behind the camera that is nearer at first and ties at z = -4.
    auto two_steps = SceneBytes()
                         .material(6).cube({100, 100, 0.5f}, {0, 0, -12.5f}).op(OP_MATERIAL_END)
                         .material(1).sphere(1, {0, 0, 5}).op(OP_MATERIAL_END)
                         .op(OP_UNION).end().bytes;
    EXPECT_EQ(March(two_steps).colour(), 6);
}

TEST(March, NaNAndInfiniteDistances) {
    const float NaN = std::nanf("");
    EXPECT_EQ(March(SceneBytes().material(5).sphere(NaN, {0, 0, 0}).op(OP_MATERIAL_END).end().bytes).colour(), 9);
    EXPECT_EQ(March(SceneBytes().material(5).sphere(-INFINITY, {0, 0, 0}).op(OP_MATERIAL_END).end().bytes).colour(), 9);
    EXPECT_EQ(March(SceneBytes().material(5).sphere(INFINITY, {0, 0, 0}).op(OP_MATERIAL_END).end().bytes).colour(), 5);
}

TEST(March, DegenerateCameraStillEvaluatesAtItsPosition) {
    // A NaN ray direction: the first run at the camera hits a solid around
    // it; otherwise the point turns NaN and the ray takes the background.
    EXPECT_EQ(March(SceneBytes().material(12).sphere(2, {0, 0, 0}).op(OP_MATERIAL_END).end().bytes, {0, 0, 0}, {0, 1, 0})
                  .colour(),
              12);
    EXPECT_EQ(March(SceneBytes().material(12).sphere(2, {0, 0, -9}).op(OP_MATERIAL_END).end().bytes, {0, 0, 0}, {0, 1, 0})
                  .colour(),
              9);
}

TEST(March, GrazingRayRunsOutOfSteps) {
    // A ray along the top face of a slab, 1e-5 above it: 799 runs step
    // 1e-5 each, far short of 12.
    auto slab = SceneBytes().material(5).cube({100, 0.5f, 100}, {0, -0.5f - 1e-5f, 0}).op(OP_MATERIAL_END).end().bytes;
    EXPECT_EQ(March(slab).colour(), EXHAUSTED_COLOUR);
}

} // namespace
