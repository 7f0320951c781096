// The viewer on any file: the loader and the load-time check, and for every
// program the check accepts, evaluations at fixed points and at every step
// of rays of a frame, each set against the plain reference's evaluation
// (distance bits, material, all material slots): the filtered arithmetic
// and pruning against the extended computation, step by step. A program
// that the check does not mark as order dependent must draw the same
// pixels whatever the saved material slots hold when its rays start. A
// finding shows the program in words.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "format/disassemble.h"
#include "format/scene_format.h"
#include "fuzz/fuzz_check.h"
#include "platform/cga.h"
#include "platform/fpu.h"
#include "tests/reference/evaluation_agreement.h"
#include "viewer/camera.h"
#include "viewer/interpreter.h"
#include "viewer/loaded_scene.h"
#include "viewer/march.h"
#include "viewer/program_check.h"
#include "viewer/raster.h"

namespace {

LoadedScene scene;
EvalState state;
EvalState fresh;
mosref::RefViewer reference;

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

std::string program_listing() { return list_program(scene.file_buffer, FILE_BUFFER_SIZE); }

// One evaluation at the start of a ray, the saved slots as the rays before
// left them.
void evaluate_at(Vec3 point) {
    state.material[0] = DEFAULT_MATERIAL;
    const std::string mismatch = evaluation_mismatch(&state, &reference, point);
    FUZZ_CHECK(mismatch.empty(), "the viewer and the reference part %s\n%s", mismatch.c_str(),
               program_listing().c_str());
}

// The viewer's state marched as a field, each evaluation checked against
// the reference at the point the ray has reached, up to a number of checks
// an input that keeps the fuzzer quick.
constexpr long RAY_CHECKS = 40000;
struct CheckedField {
    EvalState* state;
    long checks_left;
};
Vec3& field_point(CheckedField* f) { return ray_point(f->state); }
void field_begin_ray(CheckedField* f) { begin_ray(f->state); }
DistanceEntry field_evaluate(CheckedField* f) {
    if (f->checks_left == 0) return evaluate_scene(f->state);
    --f->checks_left;
    DistanceEntry got;
    const std::string mismatch = evaluation_mismatch(f->state, &reference, ray_point(f->state), &got);
    FUZZ_CHECK(mismatch.empty(), "on a ray, the viewer and the reference part %s\n%s", mismatch.c_str(),
               program_listing().c_str());
    return got;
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
        // A program with no OP_END is refused where its next word would be,
        // which may be the end of the buffer.
        FUZZ_CHECK(check.offset >= HEADER_SIZE && check.offset <= FILE_BUFFER_SIZE, "refused at %zu", check.offset);
        FUZZ_CHECK(!check.problem.empty(), "refused without a reason");
        return 0;
    }
    FUZZ_CHECK(check.end_offset >= HEADER_SIZE && check.end_offset + 2 <= FILE_BUFFER_SIZE, "OP_END at %zu",
               check.end_offset);
    FUZZ_CHECK(read_u16(scene.file_buffer + check.end_offset) == OP_END, "no OP_END at %zu", check.end_offset);

    eval_state_init(&state, scene.file_buffer);
    mosref::ref_load(reference, {scene.file_buffer, scene.file_buffer + FILE_BUFFER_SIZE});
    for (int i = 0; i < GRID * GRID * GRID; ++i) {
        auto coordinate = [](int k) { return -2.5f + 5.0f * static_cast<float>(k) / (GRID - 1); };
        evaluate_at(Vec3{coordinate(i % GRID), coordinate(i / GRID % GRID), coordinate(i / (GRID * GRID))});
    }
    for (Vec3 p : SPECIAL_POINTS) evaluate_at(p);
    evaluate_at(scene.header.camera_position);

    // Rays of the frame: the middle row and one that the file picks, with
    // the slots the evaluations above left and, where the order of the rays
    // must not matter, again from fresh ones.
    Camera camera = make_camera(scene.header.camera_position, scene.header.camera_direction);
    float pixel_x[SCREEN_WIDTH], pixel_y[SCREEN_HEIGHT];
    column_coordinates(pixel_x);
    row_coordinates(pixel_y);
    const int rows[ROWS_DRAWN] = {SCREEN_HEIGHT / 2, size ? data[size / 2] % SCREEN_HEIGHT : 0};
    eval_state_init(&fresh, scene.file_buffer);
    CheckedField checked{&state, RAY_CHECKS};
    for (int r : rows) {
        for (int i = 0; i < SCREEN_WIDTH; ++i) {
            const uint8_t drawn = march_field(&camera, pixel_x[i], pixel_y[r], scene.background_colour, &checked);
            if (check.order_dependent) continue;
            const uint8_t redrawn = march_ray(&camera, pixel_x[i], pixel_y[r], scene.background_colour, &fresh);
            FUZZ_CHECK(drawn == redrawn, "pixel %d of row %d depends on the saved material slots (%u, %u)\n%s", i,
                       r, drawn, redrawn, program_listing().c_str());
        }
    }
    return 0;
}
