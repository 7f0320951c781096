// The raster: visits the 160 x 100 pixels, marches one ray for each and
// packs two pixels into each cell's attribute, left pixel high nibble.
#pragma once

#include "platform/cga.h"
#include "viewer/camera.h"
#include "viewer/interpreter.h"
#include "viewer/loaded_scene.h"
#include "viewer/march.h"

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

// Blanks the picture and draws it anew into the adapter's video memory. The
// rows are shared among a pool of workers started at the first frame that
// asks for them and kept for the run; a worker that cannot be started
// leaves its share to the others.
void render_frame(const FrameJob* job, CgaAdapter* adapter);

// The image-plane y of every row: stepped by float additions from the top,
// never recomputed, so the values drift exactly as the stepping makes them.
void row_coordinates(float pixel_y[SCREEN_HEIGHT]);

// Draws a run of cells of a blanked picture through any distance field
// (see march_field); pixel_x holds the x of the run's first pixel and of
// every one after it.
template <typename Field>
inline void render_cells_field(const Camera* camera, uint8_t background_colour, Field* field, const float* pixel_x,
                               float pixel_y, int cells, uint8_t* first_cell) {
    uint8_t* cell = first_cell;
    for (int c = 0; c < cells; ++c, cell += 2) {
        uint8_t left = march_field(camera, pixel_x[2 * c], pixel_y, background_colour, field);
        cell[1] |= static_cast<uint8_t>(left << 4);
        // The whole right colour is ORed in: one above 15 reaches the left
        // pixel's nibble too.
        uint8_t right = march_field(camera, pixel_x[2 * c + 1], pixel_y, background_colour, field);
        cell[1] |= right;
    }
}

template <typename Field>
inline void render_row_field(const Camera* camera, uint8_t background_colour, Field* field,
                             const float pixel_x[SCREEN_WIDTH], float pixel_y, uint8_t* row_cells) {
    render_cells_field(camera, background_colour, field, pixel_x, pixel_y, CELL_COLUMNS, row_cells);
}

// The image-plane x of every pixel of a row, stepped like the rows.
void column_coordinates(float pixel_x[SCREEN_WIDTH]);

// Draws row r into a blanked picture.
void render_row(const Camera* camera, uint8_t background_colour, EvalState* state, float pixel_y, int r,
                CgaAdapter* adapter);
