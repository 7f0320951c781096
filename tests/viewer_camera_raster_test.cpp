#include <gtest/gtest.h>

#include <cmath>

#include "platform/extended.h"
#include "platform/fpu.h"
#include "viewer/camera.h"
#include "viewer/raster.h"
#include "test_support/float_bits.h"
#include "test_support/scene_bytes.h"

namespace {

struct CameraRasterTest : ::testing::Test {
    void SetUp() override { fpu_init(); }
};

TEST_F(CameraRasterTest, ConstantsHaveTheirBitPatterns) {
    EXPECT_EQ(bits_of(X_START), 0xBFCCCCCDu);
    EXPECT_EQ(bits_of(Y_START), 0xBF800000u);
    EXPECT_EQ(bits_of(PIXEL_STEP), 0x3CA3D70Au);
    EXPECT_EQ(bits_of(FOCAL_LENGTH), 0x40000000u);
}

TEST_F(CameraRasterTest, PixelCoordinatesDriftByFloatSteps) {
    // The x coordinate as render_row steps it.
    float x[SCREEN_WIDTH];
    float pixel_x = X_START;
    for (int i = 0; i < SCREEN_WIDTH; ++i, pixel_x = pixel_x + PIXEL_STEP) x[i] = pixel_x;
    EXPECT_EQ(bits_of(x[0]), 0xBFCCCCCDu);
    EXPECT_EQ(bits_of(x[1]), 0xBFCA3D71u);
    EXPECT_EQ(bits_of(x[80]), 0xB5840000u);
    EXPECT_EQ(bits_of(x[159]), 0x3FCA3D61u);

    float y[SCREEN_HEIGHT];
    row_coordinates(y);
    EXPECT_EQ(bits_of(y[0]), 0xBF800000u);
    EXPECT_EQ(bits_of(y[1]), 0xBF7AE148u);
    EXPECT_EQ(bits_of(y[50]), 0xB4D00000u);
    EXPECT_EQ(bits_of(y[99]), 0x3F7AE13Bu);
}

TEST_F(CameraRasterTest, BasisAndTopLeftRay) {
    struct Case {
        Vec3 direction, right, up, top_left;
    } cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-0.58191437f, -0.36369649f, 0.72739297f}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0.58191437f, -0.36369649f, -0.72739297f}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0.72739297f, -0.36369649f, 0.58191437f}},
    };
    for (const Case& c : cases) {
        Camera camera = make_camera({0, 0, 0}, c.direction);
        EXPECT_EQ(camera.right.x, c.right.x);
        EXPECT_EQ(camera.right.y, c.right.y);
        EXPECT_EQ(camera.right.z, c.right.z);
        EXPECT_EQ(camera.up.x, c.up.x);
        EXPECT_EQ(camera.up.y, c.up.y);
        EXPECT_EQ(camera.up.z, c.up.z);
        Vec3 ray = camera_ray(&camera, X_START, Y_START);
        EXPECT_FLOAT_EQ(ray.x, c.top_left.x);
        EXPECT_FLOAT_EQ(ray.y, c.top_left.y);
        EXPECT_FLOAT_EQ(ray.z, c.top_left.z);
    }
}

TEST_F(CameraRasterTest, TopLeftRayIsTheNormalisedExtendedSum) {
    // (-1.6, -1, 2) / sqrt(1.6^2 + 1 + 4), with the stored float -1.6.
    Camera camera = make_camera({0, 0, 0}, {0, 0, 1});
    Vec3 ray = camera_ray(&camera, X_START, Y_START);
    Extended x = X_START, y = -1.0, z = 2.0;
    Extended length = ext_sqrt((x * x + y * y) + z * z);
    EXPECT_EQ(bits_of(ray.x), bits_of(static_cast<float>(x / length)));
    EXPECT_EQ(bits_of(ray.y), bits_of(static_cast<float>(y / length)));
    EXPECT_EQ(bits_of(ray.z), bits_of(static_cast<float>(z / length)));
}

TEST_F(CameraRasterTest, DirectionAlongWorldUpGivesNaNRays) {
    for (Vec3 d : {Vec3{0, 1, 0}, Vec3{0, 0, 0}, Vec3{0, -2, 0}}) {
        Camera camera = make_camera({0, 0, 0}, d);
        EXPECT_TRUE(std::isnan(camera.right.x) && std::isnan(camera.up.y));
        Vec3 ray = camera_ray(&camera, 0.5f, 0.5f);
        EXPECT_TRUE(std::isnan(ray.x) && std::isnan(ray.y) && std::isnan(ray.z));
    }
}

TEST_F(CameraRasterTest, LongDirectionActsAsLongerFocalLength) {
    // Not normalised again: twice the length narrows the view.
    Camera unit = make_camera({0, 0, 0}, {0, 0, 1});
    Camera twice = make_camera({0, 0, 0}, {0, 0, 2});
    EXPECT_LT(std::fabs(camera_ray(&twice, X_START, 0).x), std::fabs(camera_ray(&unit, X_START, 0).x));
}

} // namespace
