// Files that fuzzing of the viewer's loader, load-time check and
// interpreter turned up, kept so that what was fixed stays fixed. Each is
// the smallest file that showed the fault.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/fpu.h"
#include "tests/reference/evaluation_agreement.h"
#include "viewer/interpreter.h"
#include "viewer/loaded_scene.h"
#include "viewer/program_check.h"
#include "test_support/scene_bytes.h"

namespace {

struct Found {
    const char* what;
    std::vector<uint8_t> file;
};

// Programs the check accepts: every evaluation starts at the ray point, so
// it gives what the plain reference gives, and leaves the ray point as it
// was.
TEST(ViewerFuzzRegressions, AcceptedProgramsEndEachEvaluationAtTheRayPoint) {
    fpu_init();
    const Found found[] = {
        {"OP_END with two OP_MODULUS open",
         SceneBytes().op(OP_MODULUS).op(OP_MODULUS).sphere(1.0f, {0.5f, 0.5f, 0.5f}).end().bytes},
        {"OP_END with four OP_MODULUS open, one closed before",
         SceneBytes().op(OP_MODULUS).op(OP_MODULUS_END).op(OP_MODULUS).op(OP_MODULUS).op(OP_MODULUS)
             .op(OP_MODULUS).cube({1, 1, 1}, {0, 0, 0}).end().bytes},
    };
    const Vec3 points[] = {{0, 0, 0}, {1.25f, -0.5f, 3}, {-1, -1, -1}};
    for (const Found& f : found) {
        LoadedScene scene;
        load_scene_bytes(&scene, f.file.data(), f.file.size());
        ASSERT_TRUE(check_program(scene.file_buffer).ok) << f.what;
        EvalState state;
        eval_state_init(&state, scene.file_buffer);
        auto reference = std::make_unique<mosref::RefViewer>();
        mosref::ref_load(*reference, {scene.file_buffer, scene.file_buffer + FILE_BUFFER_SIZE});
        for (Vec3 p : points) {
            state.material[0] = DEFAULT_MATERIAL;
            EXPECT_EQ(evaluation_mismatch(&state, reference.get(), p), "") << f.what;
            EXPECT_EQ(std::memcmp(&ray_point(&state), &p, sizeof p), 0) << f.what;
        }
    }
}

}  // namespace
