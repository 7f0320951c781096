// mosview_bench_soft_frames SCENE SECONDS: draws a bench scene (or the
// compiled file at a path) on one thread with the drawing core built on
// the software extended type, for as long as asked and at least twice, and
// prints the frames drawn and the nanoseconds a frame took. mosview_bench
// runs it to show the software type's frame time beside the x87's, and its
// WebAssembly build under node.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_scenes.h"
#include "platform/cga.h"
#include "platform/extended.h"
#include "platform/fpu.h"
#include "viewer/camera.h"
#include "viewer/loaded_scene.h"
#include "viewer/program_check.h"
#include "viewer/raster.h"

static_assert(MOS_SOFT_EXTENDED, "this program measures the software extended type");

namespace {

LoadedScene scene;
EvalState state;
CgaAdapter adapter;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: mosview_bench_soft_frames SCENE SECONDS\n", stderr);
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    NamedScene named;
    if (!find_scene(argv[1], &named)) {
        std::fprintf(stderr, "mosview_bench_soft_frames: no bench scene %s\n", argv[1]);
        return 2;
    }
    fpu_init();
    load_scene_bytes(&scene, named.bytes.data(), named.bytes.size());
    const ProgramCheck check = check_program(scene.file_buffer);
    eval_state_init(&state, scene.file_buffer);
    const Camera camera = make_camera(scene.header.camera_position, scene.header.camera_direction);
    RasterWorkers workers;
    FrameJob job{&scene, &camera, &state, check.order_dependent, 1, FrameProgress{nullptr, nullptr}};
    const auto start = std::chrono::steady_clock::now();
    long frames = 0;
    std::chrono::duration<double> spent{};
    while (frames < 2 || spent.count() < seconds) {
        render_frame(&job, &workers, &adapter);
        ++frames;
        spent = std::chrono::steady_clock::now() - start;
    }
    std::printf("%ld %.0f\n", frames, spent.count() * 1e9 / static_cast<double>(frames));
    return 0;
}
