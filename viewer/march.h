// The ray marcher: sphere tracing from the camera through the distance
// field, one evaluation of the scene program per step.
#pragma once

#include <cstdint>

#include "viewer/camera.h"
#include "viewer/interpreter.h"

inline constexpr float HIT_EPSILON = 5e-6f;  // 0x36A7C5AC
inline constexpr float FAR_LIMIT = 12.0f;
inline constexpr uint16_t STEP_BUDGET = 800;  // at most 799 evaluations
inline constexpr uint8_t EXHAUSTED_COLOUR = 3;

// The colour of the pixel at image-plane point (pixel_x, pixel_y): the
// material hit, background_colour past the far limit, or 3 when the step
// budget runs out.
uint8_t march_ray(const Camera* camera, float pixel_x, float pixel_y, uint8_t background_colour,
                  EvalState* state);
