// The viewer on any file: the loader and the load-time check, and for every
// program the check accepts, evaluations at fixed points and rows of a frame.
// An evaluation must leave the point stack at the ray point and the value
// stack within its capacity; a program that the check does not mark as
// order dependent must draw the same cells whatever the saved material
// slots hold when its rays start.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "format/scene_format.h"
#include "fuzz/fuzz_check.h"
#include "platform/cga.h"
#include "platform/fpu.h"
#include "viewer/camera.h"
#include "viewer/interpreter.h"
#include "viewer/loaded_scene.h"
#include "viewer/program_check.h"
#include "viewer/raster.h"

namespace {

LoadedScene scene;
EvalState state;
EvalState fresh;
CgaAdapter drawn;
CgaAdapter redrawn;

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

// Points where the arithmetic has its corners: the cell edges of the
// repetition, zero of both signs, the largest and smallest floats,
// infinities and a NaN.
constexpr Vec3 SPECIAL_POINTS[] = {
    {0, 0, 0},          {-0.0f, -0.0f, -0.0f}, {1, 1, 1},          {-1, -1, -1},   {0.5f, -0.5f, 0.5f},
    {1e30f, -1e30f, 0}, {3.4e38f, 3.4e38f, 3.4e38f}, {1e-45f, -1e-45f, 1e-38f}, {INF, 0, 0},
    {0, -INF, 0},       {0, 0, NAN_F},         {NAN_F, NAN_F, NAN_F}, {0, 0, 3},      {0.25f, 7.5f, -2.75f},
    {-100.5f, 0, 0},    {0, 1e-7f, 0},
};

constexpr int GRID = 6;  // GRID^3 points in [-2.5, 2.5]^3, plus the special ones
constexpr int ROWS_DRAWN = 2;

void blank(CgaAdapter* adapter) {
    for (size_t i = 0; i < PICTURE_BYTES; i += 2) {
        adapter->video_memory[i] = HALF_BLOCK_CHAR;
        adapter->video_memory[i + 1] = 0;
    }
}

void evaluate_at(Vec3 point) {
    ray_point(&state) = point;
    state.material[0] = DEFAULT_MATERIAL;
    (void)evaluate_scene(&state);
    FUZZ_CHECK(state.point_top == 0, "point stack left at %d", state.point_top);
    FUZZ_CHECK(state.value_count >= 0 && state.value_count <= VALUE_STACK_CAPACITY, "value stack %d",
               state.value_count);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fpu_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    load_scene_bytes(&scene, data, size);
    ProgramCheck check = check_program(scene.file_buffer);
    if (!check.ok) {
        FUZZ_CHECK(check.offset >= HEADER_SIZE && check.offset < FILE_BUFFER_SIZE, "refused at %zu", check.offset);
        FUZZ_CHECK(!check.problem.empty(), "refused without a reason");
        return 0;
    }
    FUZZ_CHECK(check.end_offset >= HEADER_SIZE && check.end_offset + 2 <= FILE_BUFFER_SIZE, "OP_END at %zu",
               check.end_offset);
    FUZZ_CHECK(read_u16(scene.file_buffer + check.end_offset) == OP_END, "no OP_END at %zu", check.end_offset);

    eval_state_init(&state, scene.file_buffer);
    for (int i = 0; i < GRID * GRID * GRID; ++i) {
        auto coordinate = [](int k) { return -2.5f + 5.0f * static_cast<float>(k) / (GRID - 1); };
        evaluate_at(Vec3{coordinate(i % GRID), coordinate(i / GRID % GRID), coordinate(i / (GRID * GRID))});
    }
    for (Vec3 p : SPECIAL_POINTS) evaluate_at(p);
    evaluate_at(scene.camera_position);

    // Rows of the frame: the middle one and one that the file picks.
    Camera camera = make_camera(scene.camera_position, scene.camera_direction);
    float pixel_y[SCREEN_HEIGHT];
    row_coordinates(pixel_y);
    const int rows[ROWS_DRAWN] = {SCREEN_HEIGHT / 2, size ? data[size / 2] % SCREEN_HEIGHT : 0};
    blank(&drawn);
    blank(&redrawn);
    for (int r : rows) {
        render_row(&camera, scene.background_colour, &state, pixel_y[r], r, &drawn);
        if (!check.order_dependent) {
            eval_state_init(&fresh, scene.file_buffer);
            render_row(&camera, scene.background_colour, &fresh, pixel_y[r], r, &redrawn);
            FUZZ_CHECK(std::memcmp(drawn.video_memory + r * 2 * CELL_COLUMNS,
                                   redrawn.video_memory + r * 2 * CELL_COLUMNS, 2 * CELL_COLUMNS) == 0,
                       "row %d depends on the saved material slots", r);
        }
    }
    return 0;
}
