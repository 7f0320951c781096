#include "viewer/raster.h"

#include <algorithm>

#include "viewer/march.h"
#include "viewer/raster_pool.h"

namespace {

// More threads than rows would have nothing to do.
constexpr int MAX_THREADS = SCREEN_HEIGHT;

// All the cells of row r.
void render_whole_row(const FrameJob* job, const float* pixel_x, float pixel_y, int r, CgaAdapter* adapter) {
    render_cells(job->camera, job->scene->background_colour, job->state, pixel_x, pixel_y, CELL_COLUMNS,
                 &adapter->video_memory[r * 2 * CELL_COLUMNS]);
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

void render_frame(const FrameJob* job, RasterWorkers* workers, CgaAdapter* adapter) {
    cga_blank_picture(adapter);
    const int threads = job->order_dependent ? 1 : std::clamp(job->threads, 1, MAX_THREADS);
    if (threads == 1) {
        render_in_order(job, adapter);
        return;
    }
    render_on_pool(job, threads, workers, adapter);
}
