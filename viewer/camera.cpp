#include "viewer/camera.h"

#include "viewer/vector_math.h"

Camera make_camera(Vec3 position, Vec3 direction) {
    Camera camera{position, direction, {}, {}};
    camera.right = store(vec_normalize(vec_cross(WORLD_UP, direction)));
    camera.up = store(vec_normalize(vec_cross(direction, camera.right)));
    return camera;
}

Vec3 camera_ray(const Camera* camera, float pixel_x, float pixel_y) {
    XVec3 across = vec_add(vec_scale(widen(camera->right), pixel_x), vec_scale(widen(camera->up), pixel_y));
    XVec3 v = vec_add(across, vec_scale(widen(camera->direction), FOCAL_LENGTH));
    return store(vec_normalize(v));
}
