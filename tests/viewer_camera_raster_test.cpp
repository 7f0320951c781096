/*
 * Checks the camera's numbers and the picture made from them. The camera tests set pixel
 * coordinates, basis vectors and rays against expected values or against the same sums worked out
 * in extended precision. The raster test takes a scene through loading, program check, state
 * set-up and camera before drawing, then holds frames drawn on several threads against those of
 * one. Both frames of a pair share one set of workers, one evaluation state and one adapter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "expected_values.h"
#include "platform/extended.h"
#include "platform/fpu.h"
#include "viewer/camera.h"
#include "viewer/loaded_scene.h"
#include "viewer/program_check.h"
#include "viewer/raster.h"
#include "test_support/float_bits.h"
#include "test_support/scene_bytes.h"

namespace {

struct CameraRasterTest : ::testing::Test {
    void SetUp() override { fpu_init(); }
};

TEST_F(CameraRasterTest, PixelCoordinatesDriftByFloatSteps) {
    float x[SCREEN_WIDTH];
    column_coordinates(x);
    // c.steps is the index into the array; bits are compared so that a difference in the last
    // place fails.
    for (const CoordinateBits& c : PIXEL_X_BITS) EXPECT_EQ(bits_of(x[c.steps]), c.bits) << "pixel " << c.steps;
    float y[SCREEN_HEIGHT];
    row_coordinates(y);
    for (const CoordinateBits& c : PIXEL_Y_BITS) EXPECT_EQ(bits_of(y[c.steps]), c.bits) << "row " << c.steps;
}

TEST_F(CameraRasterTest, BasisAndTopLeftRay) {
    for (const CameraBasis& c : CAMERA_BASES) {
        Camera camera = make_camera({0, 0, 0}, Vec3{c.direction.x, c.direction.y, c.direction.z});
        // The basis must match exactly, while the ray below may differ by up to four units in the
        // last place, the allowance of EXPECT_FLOAT_EQ.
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
    // x is widened from the float X_START, not taken from a double -1.6, and the quotients are
    // rounded to float only at the end. The length is about 2.75.
    Extended x = X_START, y = -1.0, z = 2.0;
    Extended length = ext_sqrt((x * x + y * y) + z * z);
    EXPECT_EQ(bits_of(ray.x), bits_of(static_cast<float>(x / length)));
    EXPECT_EQ(bits_of(ray.y), bits_of(static_cast<float>(y / length)));
    EXPECT_EQ(bits_of(ray.z), bits_of(static_cast<float>(z / length)));
}

TEST_F(CameraRasterTest, DirectionAlongWorldUpGivesNaNRays) {
    // All three have a zero cross product with the world's up vector, and normalising that divides
    // 0 by 0; the NaN then spreads to every component of the ray.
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
    // With y at 0 the forward part is 2 or 4, so x is about -1.6 / 2.56 = -0.62 for unit and -1.6
    // / 4.31 = -0.37 for twice.
    EXPECT_LT(std::fabs(camera_ray(&twice, X_START, 0).x), std::fabs(camera_ray(&unit, X_START, 0).x));
}

} // namespace

namespace {

struct Frame {
    std::vector<uint8_t> cells;
    std::vector<int> progress;  // every count of finished rows reported, in order
};

// context must point to the Frame given in FrameProgress. push_back takes no lock, so the reports
// must not overlap.
void record_rows(void* context, int rows) { static_cast<Frame*>(context)->progress.push_back(rows); }

// Two frames of a file on `threads` threads with one set of workers, as the
// viewer draws them on a key.
std::vector<Frame> draw_twice(const std::vector<uint8_t>& file, int threads) {
    auto scene = std::make_unique<LoadedScene>();
    load_scene_bytes(scene.get(), file.data(), file.size());
    const ProgramCheck check = check_program(scene->file_buffer);
    // A fatal ASSERT cannot stand in a function that returns a value, so a failed check is
    // recorded and the drawing goes on.
    EXPECT_TRUE(check.ok);
    auto state = std::make_unique<EvalState>();
    eval_state_init(state.get(), scene->file_buffer);
    const Camera camera = make_camera(scene->header.camera_position, scene->header.camera_direction);
    auto adapter = std::make_unique<CgaAdapter>();
    RasterWorkers workers;
    std::vector<Frame> frames(2);
    for (Frame& frame : frames) {
        FrameJob job{scene.get(), &camera, state.get(), check.order_dependent, threads,
                     FrameProgress{&frame, record_rows}};
        render_frame(&job, &workers, adapter.get());
        // Copied out because the next frame is drawn into the same adapter.
        frame.cells.assign(adapter->video_memory, adapter->video_memory + PICTURE_BYTES);
    }
    return frames;
}

TEST_F(CameraRasterTest, SeveralThreadsDrawTheCellsOfOne) {
    SceneBytes field(0x0F05, {0.3f, 0.2f, 2.5f}, {-0.1f, -0.05f, -1});
    field.op(OP_MODULUS).material(3).sphere(0.3f, {0, 0, 0}).op(OP_MATERIAL_END);
    field.material(0x1E).cube({0.2f, 0.1f, 0.4f}, {0.1f, 0, 0}).op(OP_MATERIAL_END).op(OP_UNION).op(OP_MODULUS_END);
    // An unmatched OP_MATERIAL_END: its rays depend on the rays before.
    SceneBytes in_order(0x0900, {0, 0, 4}, {0, 0, -1});
    in_order.op(OP_MATERIAL_END).sphere(0.7f, {-0.8f, 0, 0}).material(9).cube({0.5f, 0.5f, 0.5f}, {0.8f, 0, 0});
    in_order.op(OP_UNION);
    for (const std::vector<uint8_t>& file : {field.end().bytes, in_order.end().bytes, sphere_scene()}) {
        const std::vector<Frame> one = draw_twice(file, 1);
        EXPECT_EQ(one[1].cells, one[0].cells);
        // 7 does not divide the 100 rows evenly, and 150 is more threads than there are rows.
        for (int threads : {2, 7, 150}) {
            for (const Frame& frame : draw_twice(file, threads)) {
                EXPECT_EQ(frame.cells, one[0].cells) << threads << " threads";
                // Rows are told from the top, each count once, up to all 100.
                ASSERT_FALSE(frame.progress.empty());
                EXPECT_TRUE(std::is_sorted(frame.progress.begin(), frame.progress.end()));
                // Sorted order alone would let a count repeat; with no equal neighbours as well,
                // the counts rise strictly: 3, 50, 100 passes and 3, 3, 100 fails.
                EXPECT_EQ(std::adjacent_find(frame.progress.begin(), frame.progress.end()), frame.progress.end());
                EXPECT_EQ(frame.progress.back(), SCREEN_HEIGHT);
            }
        }
    }
}

} // namespace
