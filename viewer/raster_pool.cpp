#include "viewer/raster_pool.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fpu.h"

namespace {

// Work is handed out in pieces of a row, so that a few heavy rows (rays
// that graze and run long) spread over every thread.
constexpr int PIECE_CELLS = 16;
constexpr int PIECES_PER_ROW = CELL_COLUMNS / PIECE_CELLS;
constexpr int PIECES = SCREEN_HEIGHT * PIECES_PER_ROW;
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

} // namespace

struct RasterPool {
    std::mutex frame_lock;  // one frame at a time
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<WorkerState>> states;
    bool start_failed = false;
    // Bumped for every frame and to stop; the workers sleep on it.
    std::atomic<unsigned> generation{0};
    std::atomic<bool> stopping{false};
    SharedFrame frame;

    ~RasterPool();
};

namespace {

int report_rows(const SharedFrame* f, int reported) {
    int ready = reported;
    while (ready < SCREEN_HEIGHT && f->row_done[ready].load(std::memory_order_acquire)) ++ready;
    if (ready != reported && f->job->progress.rows_done) f->job->progress.rows_done(f->job->progress.context, ready);
    return ready;
}

// Draws pieces until none are left. The calling thread of render_frame
// passes `reported` and tells of finished rows after each piece.
void draw_pieces(SharedFrame* f, EvalState* state, int* reported) {
    const FrameJob* job = f->job;
    for (;;) {
        const int piece = f->next_piece.fetch_add(1, std::memory_order_relaxed);
        if (piece >= PIECES) return;
        const int r = piece / PIECES_PER_ROW;
        const int first = (piece % PIECES_PER_ROW) * PIECE_CELLS;
        render_cells(job->camera, job->scene->background_colour, state, &f->pixel_x[2 * first], f->pixel_y[r],
                     PIECE_CELLS, &f->adapter->video_memory[(r * CELL_COLUMNS + first) * 2]);
        if (f->pieces_left[r].fetch_sub(1, std::memory_order_acq_rel) == 1) {
            f->row_done[r].store(true, std::memory_order_release);
            f->finished_rows.fetch_add(1, std::memory_order_release);
            f->finished_rows.notify_one();
        }
        if (reported) *reported = report_rows(f, *reported);
    }
}

// The worker's state comes as a pointer of its own: the list of states may
// grow while the worker runs. `seen` is the generation of the frame before
// the worker was started, so that it waits for the next one.
void worker_main(RasterPool* pool, int index, WorkerState* own, unsigned seen) {
    fpu_init();
    EvalState* state = &own->state;
    for (;;) {
        pool->generation.wait(seen, std::memory_order_acquire);
        seen = pool->generation.load(std::memory_order_acquire);
        if (pool->stopping.load()) return;
        SharedFrame* f = &pool->frame;
        if (index >= f->helpers.load(std::memory_order_relaxed)) continue;
        *state = f->start;
        draw_pieces(f, state, nullptr);
        if (f->busy.fetch_sub(1, std::memory_order_acq_rel) == 1) f->busy.notify_one();
    }
}

// Starts workers up to `wanted`; gives how many there are.
int grow_workers(RasterPool* pool, int wanted) {
    while (static_cast<int>(pool->threads.size()) < wanted && !pool->start_failed) {
        const int index = static_cast<int>(pool->threads.size());
        try {
            pool->states.push_back(std::make_unique<WorkerState>());
            pool->threads.emplace_back(worker_main, pool, index, pool->states.back().get(),
                                       pool->generation.load());
        } catch (const std::system_error&) {
            pool->start_failed = true;
        } catch (const std::bad_alloc&) {
            pool->start_failed = true;
        }
    }
    return static_cast<int>(pool->threads.size());
}

} // namespace

RasterPool::~RasterPool() {
    stopping.store(true);
    generation.fetch_add(1);
    generation.notify_all();
    for (std::thread& t : threads) t.join();
}

RasterWorkers::RasterWorkers() : pool(std::make_unique<RasterPool>()) {}
RasterWorkers::~RasterWorkers() = default;

void render_on_pool(const FrameJob* job, int threads, RasterWorkers* workers, CgaAdapter* adapter) {
    RasterPool* pool = workers->pool.get();
    std::lock_guard<std::mutex> hold(pool->frame_lock);
    const int helpers = std::min(grow_workers(pool, threads - 1), threads - 1);
    SharedFrame* f = &pool->frame;
    f->job = job;
    f->adapter = adapter;
    f->helpers.store(helpers, std::memory_order_relaxed);
    column_coordinates(f->pixel_x);
    row_coordinates(f->pixel_y);
    f->start = *job->state;
    f->next_piece.store(0, std::memory_order_relaxed);
    f->finished_rows.store(0, std::memory_order_relaxed);
    f->busy.store(helpers, std::memory_order_relaxed);
    for (int r = 0; r < SCREEN_HEIGHT; ++r) {
        f->pieces_left[r].store(PIECES_PER_ROW, std::memory_order_relaxed);
        f->row_done[r].store(false, std::memory_order_relaxed);
    }
    pool->generation.fetch_add(1, std::memory_order_release);
    pool->generation.notify_all();

    // The calling thread draws too, with the run's state, and tells of the
    // rows finished from the top as they come.
    int reported = 0;
    draw_pieces(f, job->state, &reported);
    for (;;) {
        const int finished = f->finished_rows.load(std::memory_order_acquire);
        reported = report_rows(f, reported);
        if (finished == SCREEN_HEIGHT) break;
        f->finished_rows.wait(finished, std::memory_order_acquire);
    }
    reported = report_rows(f, reported);
    for (int b; (b = f->busy.load(std::memory_order_acquire)) != 0;) f->busy.wait(b, std::memory_order_acquire);
}
