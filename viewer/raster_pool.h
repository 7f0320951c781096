// The raster's drawing threads, between raster.cpp and raster_pool.cpp
// alone: the frame is cut into pieces of rows that the calling thread and
// the pool's workers take in turn.
#pragma once

#include <cstdint>

#include "viewer/raster.h"

// Draws a blanked frame on `threads` threads (2 or more), the calling one
// among them, and tells of the rows finished from the top as they come.
void render_on_pool(const FrameJob* job, int threads, RasterWorkers* workers, CgaAdapter* adapter);

// Draws a run of cells of a blanked picture; pixel_x holds the x of the
// run's first pixel and of every one after it (raster.cpp).
void render_cells(const Camera* camera, uint8_t background_colour, EvalState* state, const float* pixel_x,
                  float pixel_y, int cells, uint8_t* first_cell);
