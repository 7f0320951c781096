/*
 * Instantiates the shared march loop with the scene program as its field.
 */
#include "viewer/march.h"

uint8_t march_ray(const Camera* camera, float pixel_x, float pixel_y, uint8_t background_colour,
                  EvalState* state) {
    return march_field(camera, pixel_x, pixel_y, background_colour, state);
}
