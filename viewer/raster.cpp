#include "viewer/raster.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "platform/fpu.h"
#include "viewer/march.h"

namespace {

// More threads than rows would have nothing to do.
constexpr int MAX_THREADS = SCREEN_HEIGHT;

// Draws a run of cells of a blanked picture; pixel_x holds the x of the
// run's first pixel and of every one after it.
void render_cells(const Camera* camera, uint8_t background_colour, EvalState* state, const float* pixel_x,
                  float pixel_y, int cells, uint8_t* first_cell) {
    uint8_t* cell = first_cell;
    for (int c = 0; c < cells; ++c, cell += 2) {
        uint8_t left = march_ray(camera, pixel_x[2 * c], pixel_y, background_colour, state);
        cell[1] |= static_cast<uint8_t>(left << 4);
        // The whole right colour is ORed in: one above 15 reaches the left
        // pixel's nibble too.
        uint8_t right = march_ray(camera, pixel_x[2 * c + 1], pixel_y, background_colour, state);
        cell[1] |= right;
    }
}

// All the cells of row r.
void render_whole_row(const FrameJob* job, const float* pixel_x, float pixel_y, int r, CgaAdapter* adapter) {
    render_cells(job->camera, job->scene->background_colour, job->state, pixel_x, pixel_y, CELL_COLUMNS,
                 &adapter->video_memory[r * 2 * CELL_COLUMNS]);
}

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
void worker_main(RasterWorkers* workers, int index, WorkerState* own, unsigned seen) {
    fpu_init();
    EvalState* state = &own->state;
    for (;;) {
        workers->generation.wait(seen, std::memory_order_acquire);
        seen = workers->generation.load(std::memory_order_acquire);
        if (workers->stopping.load()) return;
        SharedFrame* f = &workers->frame;
        if (index >= f->helpers.load(std::memory_order_relaxed)) continue;
        *state = f->start;
        draw_pieces(f, state, nullptr);
        if (f->busy.fetch_sub(1, std::memory_order_acq_rel) == 1) f->busy.notify_one();
    }
}

// Starts workers up to `wanted`; gives how many there are.
int grow_workers(RasterWorkers* workers, int wanted) {
    while (static_cast<int>(workers->threads.size()) < wanted && !workers->start_failed) {
        const int index = static_cast<int>(workers->threads.size());
        try {
            workers->states.push_back(std::make_unique<WorkerState>());
            workers->threads.emplace_back(worker_main, workers, index, workers->states.back().get(),
                                          workers->generation.load());
        } catch (const std::system_error&) {
            workers->start_failed = true;
        } catch (const std::bad_alloc&) {
            workers->start_failed = true;
        }
    }
    return static_cast<int>(workers->threads.size());
}

// Rows in order on the calling thread, with the run's own state: the only
// way for a program whose rays depend on the rays before them.
void render_in_order(const FrameJob* job, CgaAdapter* adapter) {
    float pixel_x[SCREEN_WIDTH], pixel_y[SCREEN_HEIGHT];
    column_coordinates(pixel_x);
    row_coordinates(pixel_y);
    for (int r = 0; r < SCREEN_HEIGHT; ++r) {
        render_whole_row(job, pixel_x, pixel_y[r], r, adapter);
        if (job->progress.rows_done) job->progress.rows_done(job->progress.context, r + 1);
    }
}

} // namespace

void render_row(const FrameJob* job, int r, CgaAdapter* adapter) {
    // Stepping the coordinates anew costs a few hundred float additions
    // beside a row's 160 rays.
    float pixel_x[SCREEN_WIDTH], pixel_y[SCREEN_HEIGHT];
    column_coordinates(pixel_x);
    row_coordinates(pixel_y);
    render_whole_row(job, pixel_x, pixel_y[r], r, adapter);
}

RasterWorkers::~RasterWorkers() {
    stopping.store(true);
    generation.fetch_add(1);
    generation.notify_all();
    for (std::thread& t : threads) t.join();
}

void row_coordinates(float pixel_y[SCREEN_HEIGHT]) {
    float y = Y_START;
    for (int r = 0; r < SCREEN_HEIGHT; ++r) {
        pixel_y[r] = y;
        y = y + PIXEL_STEP;
    }
}

void column_coordinates(float pixel_x[SCREEN_WIDTH]) {
    float x = X_START;
    for (int i = 0; i < SCREEN_WIDTH; ++i) {
        pixel_x[i] = x;
        x = x + PIXEL_STEP;
    }
}

void render_frame(const FrameJob* job, RasterWorkers* workers, CgaAdapter* adapter) {
    cga_blank_picture(adapter);
    const int threads = job->order_dependent ? 1 : std::clamp(job->threads, 1, MAX_THREADS);
    if (threads == 1) {
        render_in_order(job, adapter);
        return;
    }
    std::lock_guard<std::mutex> hold(workers->frame_lock);
    const int helpers = std::min(grow_workers(workers, threads - 1), threads - 1);
    SharedFrame* f = &workers->frame;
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
    workers->generation.fetch_add(1, std::memory_order_release);
    workers->generation.notify_all();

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
