/*
 * Runs the plain_ computations out of line when a filter refuses its double result.
 */
#include "viewer/filtered_math.h"

namespace filtered {

float fallback_sphere(Vec3 p, Vec3 centre, float radius) { return plain_sphere_distance(p, centre, radius); }

float fallback_box(Vec3 p, Vec3 centre, Vec3 half_size) { return plain_box_distance(p, centre, half_size); }

// Reached for NaN, infinities, |c| >= 2^52 and nonzero |c| < 2^-30.
float fallback_repeat(float c) { return plain_repeat_component(c); }

Vec3 fallback_advance(Vec3 point, Vec3 direction, float distance) { return plain_advance(point, direction, distance); }

// One refused component recomputes all three.
Vec3 fallback_ray(const Camera* camera, float pixel_x, float pixel_y) {
    return plain_camera_ray(camera, pixel_x, pixel_y);
}

} // namespace filtered
