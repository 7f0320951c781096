#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// One solid in one colour: a sphere of radius size.x, or a box of half size
// `size`.
struct Solid {
    enum Kind { sphere, cube } kind;
    Vec3 size;
    Vec3 centre;
};

std::vector<uint8_t> in_colour(uint16_t colour, const Solid& solid) {
    SceneBytes bytes;
    bytes.material(colour);
    if (solid.kind == Solid::sphere) bytes.sphere(solid.size.x, solid.centre);
    else bytes.cube(solid.size, solid.centre);
    return bytes.op(OP_MATERIAL_END).end().bytes;
}

// The centre ray from the origin meets one solid in one colour; the
// background is 9.
TEST(March, OneSolidInOneColour) {
    const float NaN = std::nanf("");
    const float epsilon = from_bits(0x36A7C5AC);
    ASSERT_EQ(HIT_EPSILON, epsilon);
    // A sphere of radius -d at the camera gives distance d everywhere along
    // the ray's first step.
    const float below_epsilon = std::nextafter(epsilon, 0.0f);
    const Vec3 ahead = {0, 0, -1};
    // Straight up, the camera's basis is NaN: so is every ray but its start.
    const Vec3 up = {0, 1, 0};
    struct Case {
        const char* what;
        uint16_t colour;
        Solid solid;
        int drawn;
        Vec3 direction;
    } cases[] = {
        {"a sphere ahead", 2, {Solid::sphere, {1, 0, 0}, {0, 0, -5}}, 2, ahead},
        {"the camera inside a sphere", 7, {Solid::sphere, {1, 0, 0}, {0, 0, 0}}, 7, ahead},
        {"a distance just below the hit threshold", 5, {Solid::sphere, {-below_epsilon, 0, 0}, {0, 0, 0}}, 5, ahead},
        // The distances then double at every step, past the far limit.
        {"a distance of exactly the threshold", 5, {Solid::sphere, {-epsilon, 0, 0}, {0, 0, 0}}, 9, ahead},
        // The plane face of a huge box at z = -12 gives exactly 12, not
        // past the far limit; the march goes on to hit it.
        {"a wall at exactly 12", 6, {Solid::cube, {100, 100, 0.5f}, {0, 0, -12.5f}}, 6, ahead},
        {"a wall just past 12", 6, {Solid::cube, {100, 100, 0.5f}, {0, 0, -12.5f - 1.0f / 1024}}, 9, ahead},
        {"a NaN radius", 5, {Solid::sphere, {NaN, 0, 0}, {0, 0, 0}}, 9, ahead},
        {"a radius of -inf", 5, {Solid::sphere, {-INFINITY, 0, 0}, {0, 0, 0}}, 9, ahead},
        {"a radius of +inf", 5, {Solid::sphere, {INFINITY, 0, 0}, {0, 0, 0}}, 5, ahead},
        {"a NaN ray that starts inside a solid", 12, {Solid::sphere, {2, 0, 0}, {0, 0, 0}}, 12, up},
        {"a NaN ray that starts outside", 12, {Solid::sphere, {2, 0, 0}, {0, 0, -9}}, 9, up},
        // Along the top face of a slab, 1e-5 above it: 799 runs step 1e-5
        // each, far short of 12.
        {"a grazing ray", 5, {Solid::cube, {100, 0.5f, 100}, {0, -0.5f - 1e-5f, 0}}, EXHAUSTED_COLOUR, ahead},
    };
    for (const Case& c : cases)
        EXPECT_EQ(March(in_colour(c.colour, c.solid), {0, 0, 0}, c.direction).colour(9), c.drawn) << c.what;
}

TEST(March, BackgroundAndDefaultMaterial) {
    EXPECT_EQ(March(SceneBytes().sphere(1, {0, 0, -20}).end().bytes).colour(9), 9);
    EXPECT_EQ(March(SceneBytes().sphere(1, {0, 0, -20}).end().bytes).colour(0), 0);
    // No material: every hit is the default.
    EXPECT_EQ(March(SceneBytes().sphere(1, {0, 0, -5}).end().bytes).colour(), DEFAULT_MATERIAL);
    EXPECT_EQ(March(SceneBytes().end().bytes).colour(), DEFAULT_MATERIAL);
}

TEST(March, TwoStepsSummingToExactlyTwelve) {
    // 4 and then 8: the wall at -12 and a sphere behind the camera that is
    // nearer at first and ties at z = -4.
    auto two_steps = SceneBytes()
                         .material(6).cube({100, 100, 0.5f}, {0, 0, -12.5f}).op(OP_MATERIAL_END)
                         .material(1).sphere(1, {0, 0, 5}).op(OP_MATERIAL_END)
                         .op(OP_UNION).end().bytes;
    EXPECT_EQ(March(two_steps).colour(), 6);
}

} // namespace
