// The raster: visits the 160 x 100 pixels, marches one ray for each and
// packs two pixels into each cell's attribute, left pixel high nibble.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// Work is handed out in pieces of a row, so that a few heavy rows (rays
// that graze and run long) spread over every thread.
inline constexpr int PIECE_CELLS = 16;
inline constexpr int PIECES_PER_ROW = CELL_COLUMNS / PIECE_CELLS;
inline constexpr int PIECES = SCREEN_HEIGHT * PIECES_PER_ROW;
static_assert(CELL_COLUMNS % PIECE_CELLS == 0, "whole pieces a row");

// The frame being drawn, as the workers see it.
struct SharedFrame {
    const FrameJob* job;
    CgaAdapter* adapter;
    std::atomic<int> helpers;  // workers that take part, besides the calling thread
    float pixel_x[SCREEN_WIDTH];
    float pixel_y[SCREEN_HEIGHT];
    EvalState start;  // what every worker copies before it draws
    alignas(64) std::atomic<int> next_piece;
    alignas(64) std::atomic<int> finished_rows;
    std::atomic<int> busy;  // helpers not yet through with this frame
    std::atomic<uint8_t> pieces_left[SCREEN_HEIGHT];
    std::atomic<bool> row_done[SCREEN_HEIGHT];
};

// A worker's own evaluation state, on cache lines of its own: states side
// by side would make every evaluation write to a line another core reads.
struct alignas(64) WorkerState {
    EvalState state;
};

// The threads that draw a frame beside the one that calls render_frame:
// started at the first frame that asks for them, asleep between frames, and
// stopped and joined when the record ends. Whoever draws frames owns one
// (the viewer's record for its run, a test, the benchmark); a worker that
// cannot be started leaves its share to the others.
struct RasterWorkers {
    std::mutex frame_lock;  // one frame at a time
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<WorkerState>> states;
    bool start_failed = false;
    // Bumped for every frame and to stop; the workers sleep on it.
    std::atomic<unsigned> generation{0};
    std::atomic<bool> stopping{false};
    SharedFrame frame;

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
