// The raster: visits the 160 x 100 pixels, marches one ray for each and
// packs two pixels into each cell's attribute, left pixel high nibble.
#pragma once

#include <memory>

#include "platform/cga.h"
#include "viewer/camera.h"
#include "viewer/interpreter.h"
#include "viewer/loaded_scene.h"

inline constexpr float X_START = -1.6f;       // 0xBFCCCCCD
inline constexpr float Y_START = -1.0f;       // 0xBF800000
inline constexpr float PIXEL_STEP = 0.02f;    // 0x3CA3D70A

// Told how many rows from the top are finished, always from the thread that
// called render_frame.
struct FrameProgress {
    void* context;
    void (*rows_done)(void* context, int rows);
};

struct FrameJob {
    const LoadedScene* scene;
    const Camera* camera;
    // The run's own evaluation state. Its saved material slots carry from
    // ray to ray; a program whose rays depend on them (order_dependent) is
    // drawn with it alone, in order, on one thread. Otherwise each worker
    // draws with a copy, which gives the same cells.
    EvalState* state;
    bool order_dependent;
    int threads;
    FrameProgress progress;  // rows_done may be null
};

// The threads that draw a frame beside the one that calls render_frame:
// started at the first frame that asks for them, asleep between frames, and
// stopped and joined when the record ends. Whoever draws frames owns one
// (the viewer's record for its run, a test, the benchmark); a worker that
// cannot be started leaves its share to the others. How they share a frame
// is the raster's own business (raster_pool.cpp).
struct RasterPool;
struct RasterWorkers {
    std::unique_ptr<RasterPool> pool;

    RasterWorkers();
    ~RasterWorkers();
};

// Blanks the picture and draws it anew into the adapter's video memory, on
// job->threads threads: the calling one and as many of `workers` as that
// takes.
void render_frame(const FrameJob* job, RasterWorkers* workers, CgaAdapter* adapter);

// Draws row r of a blanked picture with the job's state, as render_frame
// does, for a drawer that shares the rows out itself (the playground's
// workers). Rows drawn from the top in order with one state give
// render_frame's cells whatever the program.
void render_row(const FrameJob* job, int r, CgaAdapter* adapter);

// The image-plane y of every row: stepped by float additions from the top,
// never recomputed, so the values drift exactly as the stepping makes them.
void row_coordinates(float pixel_y[SCREEN_HEIGHT]);

// The image-plane x of every pixel of a row, stepped like the rows.
void column_coordinates(float pixel_x[SCREEN_WIDTH]);
