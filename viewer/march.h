// The ray marcher: sphere tracing from the camera through the distance
// field, one evaluation of the scene program per step.
#pragma once

#include <cstdint>

#include "viewer/camera.h"
#include "viewer/interpreter.h"
#include "viewer/filtered_math.h"

inline constexpr float HIT_EPSILON = 5e-6f;  // 0x36A7C5AC
inline constexpr float FAR_LIMIT = 12.0f;
inline constexpr uint16_t STEP_BUDGET = 800;  // at most 799 evaluations
inline constexpr uint8_t EXHAUSTED_COLOUR = 3;

// The far test: whether march_total + d, unrounded, is past FAR_LIMIT or
// NaN; the total keeps the sum rounded. In double where the filters are
// on: the sum is exact there as in the extended format (far_sum).
MOS_EXT_INLINE bool far_step(float* march_total, float d) {
    if constexpr (MOS_FILTERED) {
        const double s = far_sum(*march_total, d);
        *march_total = static_cast<float>(s);
        return s > FAR_LIMIT || s != s;
    }
    const Extended s = static_cast<Extended>(*march_total) + d;
    *march_total = static_cast<float>(s);
    return s > FAR_LIMIT || ext_is_nan(s);
}

// The march over a distance field: `Field` gives field_point (the ray point
// it is evaluated at), field_begin_ray and field_evaluate. The viewer's one
// field is the scene program (march_ray below); the benchmark puts a
// hand-written field and a counting one through this very loop, so that
// what it compares differs only in the field.
template <typename Field>
inline uint8_t march_field(const Camera* camera, float pixel_x, float pixel_y, uint8_t background_colour,
                           Field* field) {
    Vec3& point = field_point(field);
    point = camera->position;
    field_begin_ray(field);
    const Vec3 ray_dir = stored_camera_ray(camera, pixel_x, pixel_y);
    float march_total = 0.0f;
    uint16_t steps_left = STEP_BUDGET;
    for (;;) {
        if (--steps_left == 0) return EXHAUSTED_COLOUR;
        const DistanceEntry hit = field_evaluate(field);
        const float d = hit.distance;
        if (d < HIT_EPSILON) return hit.material;  // ordered: a NaN is no hit
        if (far_step(&march_total, d)) return background_colour;
        point = stored_advance(point, ray_dir, d);
    }
}

inline Vec3& field_point(EvalState* state) { return ray_point(state); }
inline void field_begin_ray(EvalState* state) { begin_ray(state); }
inline DistanceEntry field_evaluate(EvalState* state) { return evaluate_scene(state); }

// The colour of the pixel at image-plane point (pixel_x, pixel_y): the
// material hit, background_colour past the far limit, or 3 when the step
// budget runs out.
inline uint8_t march_ray(const Camera* camera, float pixel_x, float pixel_y, uint8_t background_colour,
                         EvalState* state) {
    return march_field(camera, pixel_x, pixel_y, background_colour, state);
}
