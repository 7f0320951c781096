// Camera rays: a basis built from the stored camera direction, and one unit
// direction for each point of the image plane.
#pragma once

#include "format/scene_format.h"

inline constexpr float FOCAL_LENGTH = 2.0f;
inline constexpr Vec3 WORLD_UP{0.0f, 1.0f, 0.0f};

struct Camera {
    Vec3 position;
    Vec3 direction;  // as stored in the file, not normalised again
    Vec3 right;      // the basis, each vector stored as floats
    Vec3 up;
};

// The basis depends on the direction alone, so it is built once; a
// direction along world_up gives NaN vectors and NaN rays, by design.
Camera make_camera(Vec3 position, Vec3 direction);

// The unit ray direction through image-plane point (pixel_x, pixel_y).
Vec3 camera_ray(const Camera* camera, float pixel_x, float pixel_y);
