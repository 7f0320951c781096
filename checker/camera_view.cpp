#include "checker/camera_view.h"

#include <cmath>
#include <memory>

#include "platform/fpu.h"
#include "viewer/march.h"
#include "viewer/startup.h"

namespace {

// What drawing starts from: large records, kept off the stack.
struct Start {
    LoadedScene scene;
    CgaAdapter adapter;
    EvalState state;
};

bool has_nan(Vec3 v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

}  // namespace

CameraView camera_view(const std::vector<uint8_t>& compiled) {
    auto start = std::make_unique<Start>();
    load_scene_bytes(&start->scene, compiled.data(), compiled.size());
    CameraView view{start->scene.header.camera_position, start->scene.background_colour, false, false, 0, 0};
    fpu_init();
    Camera camera = start_picture(&start->scene, &start->adapter, &start->state);
    view.no_sideways = has_nan(camera.right);
    if (!check_program(start->scene.file_buffer).ok) return view;
    // Every ray starts at the camera, so the first step of every pixel is
    // this one evaluation, whatever its direction.
    field_point(&start->state) = camera.position;
    field_begin_ray(&start->state);
    DistanceEntry hit = field_evaluate(&start->state);
    view.in_solid = hit.distance < HIT_EPSILON;
    view.material = hit.material;
    view.distance = hit.distance;
    return view;
}
