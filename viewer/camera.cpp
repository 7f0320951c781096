/*
 * Two cross products build the basis; rays then come from the arithmetic that stored_camera_ray
 * selects.
 */
#include "viewer/camera.h"

#include "viewer/filtered_math.h"

Camera make_camera(Vec3 position, Vec3 direction) {
    Camera camera{position, direction, {}, {}};
    camera.right = store(vec_normalize(vec_cross(WORLD_UP, direction)));
    // Needs right first, already rounded to float.
    camera.up = store(vec_normalize(vec_cross(direction, camera.right)));
    return camera;
}

Vec3 camera_ray(const Camera* camera, float pixel_x, float pixel_y) { return stored_camera_ray(camera, pixel_x, pixel_y); }
