#include "viewer/raster.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "platform/fpu.h"
#include "viewer/march.h"

namespace {

void blank_picture(CgaAdapter* adapter) {
    for (size_t i = 0; i < PICTURE_BYTES; i += 2) {
        adapter->video_memory[i] = HALF_BLOCK_CHAR;
        adapter->video_memory[i + 1] = 0x00;
    }
}

// Rows are handed out one at a time, so threads that meet heavy rows do
// not hold up the rest; each row records when it is done.
struct RowQueue {
    std::atomic<int> next{0};
    std::atomic<bool> done[SCREEN_HEIGHT] = {};
};

void draw_rows(const FrameJob* job, EvalState* state, const float* pixel_y, RowQueue* queue, CgaAdapter* adapter,
               bool reports) {
    int reported = 0;
    for (;;) {
        int r = queue->next.fetch_add(1, std::memory_order_relaxed);
        if (r >= SCREEN_HEIGHT) break;
        render_row(job->camera, job->scene->background_colour, state, pixel_y[r], r, adapter);
        queue->done[r].store(true, std::memory_order_release);
        if (reports && job->progress.rows_done) {
            int ready = reported;
            while (ready < SCREEN_HEIGHT && queue->done[ready].load(std::memory_order_acquire)) ++ready;
            if (ready != reported) job->progress.rows_done(job->progress.context, reported = ready);
        }
    }
}

} // namespace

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

void render_row(const Camera* camera, uint8_t background_colour, EvalState* state, float pixel_y, int r,
                CgaAdapter* adapter) {
    uint8_t* cell = &adapter->video_memory[r * 2 * CELL_COLUMNS];
    float pixel_x = X_START;
    for (int c = 0; c < CELL_COLUMNS; ++c, cell += 2) {
        uint8_t left = march_ray(camera, pixel_x, pixel_y, background_colour, state);
        cell[1] |= static_cast<uint8_t>(left << 4);
        pixel_x = pixel_x + PIXEL_STEP;
        // The whole right colour is ORed in: one above 15 reaches the left
        // pixel's nibble too.
        uint8_t right = march_ray(camera, pixel_x, pixel_y, background_colour, state);
        cell[1] |= right;
        pixel_x = pixel_x + PIXEL_STEP;
    }
}

void render_frame(const FrameJob* job, CgaAdapter* adapter) {
    blank_picture(adapter);
    float pixel_y[SCREEN_HEIGHT];
    row_coordinates(pixel_y);
    RowQueue queue;
    int threads = job->order_dependent ? 1 : std::max(1, std::min(job->threads, SCREEN_HEIGHT));
    if (threads == 1) {
        draw_rows(job, job->state, pixel_y, &queue, adapter, true);
        return;
    }
    std::vector<EvalState> states(threads, *job->state);
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (int i = 1; i < threads; ++i) {
        // A thread the system cannot start (no memory for its stack or its
        // record, too many threads) leaves its rows to those that run.
        try {
            workers.emplace_back([&, i] {
                fpu_init();
                draw_rows(job, &states[i], pixel_y, &queue, adapter, false);
            });
        } catch (const std::exception&) {
            break;
        }
    }
    draw_rows(job, &states[0], pixel_y, &queue, adapter, true);
    for (auto& worker : workers) worker.join();
    if (job->progress.rows_done) job->progress.rows_done(job->progress.context, SCREEN_HEIGHT);
}
