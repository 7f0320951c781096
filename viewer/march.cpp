#include "viewer/march.h"

#include "viewer/vector_math.h"

uint8_t march_ray(const Camera* camera, float pixel_x, float pixel_y, uint8_t background_colour,
                  EvalState* state) {
    Vec3& point = ray_point(state);
    point = camera->position;
    state->material[0] = DEFAULT_MATERIAL;
    const Vec3 ray_dir = camera_ray(camera, pixel_x, pixel_y);
    float march_total = 0.0f;
    uint16_t steps_left = STEP_BUDGET;
    for (;;) {
        if (--steps_left == 0) return EXHAUSTED_COLOUR;
        const DistanceEntry hit = evaluate_scene(state);
        const float d = hit.distance;
        if (d < HIT_EPSILON) return hit.material;  // ordered: a NaN is no hit
        // The far test uses the unrounded sum; only the total is stored.
        const long double s = static_cast<long double>(march_total) + d;
        march_total = static_cast<float>(s);
        if (s > FAR_LIMIT || s != s) return background_colour;
        point = store(vec_add(widen(point), vec_scale(widen(ray_dir), d)));
    }
}
