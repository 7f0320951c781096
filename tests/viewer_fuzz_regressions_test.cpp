// Files that fuzzing of the viewer's loader, load-time check and
// interpreter turned up, kept so that what was fixed stays fixed. Each is
// the smallest file that showed the fault.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/fpu.h"
#include "viewer/interpreter.h"
#include "viewer/loaded_scene.h"
#include "viewer/program_check.h"
#include "test_support/float_bits.h"
#include "test_support/scene_bytes.h"

namespace {

struct Found {
    const char* what;
    std::vector<uint8_t> file;
};

// Programs the check accepts: after every evaluation the point stack is at
// the ray point and the value stack within its capacity.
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
        for (Vec3 p : points) {
            ray_point(&state) = p;
            state.material[0] = DEFAULT_MATERIAL;
            (void)evaluate_scene(&state);
            EXPECT_EQ(state.point_top, 0) << f.what;
            EXPECT_EQ(std::memcmp(&ray_point(&state), &p, sizeof p), 0) << f.what;
            EXPECT_LE(state.value_count, VALUE_STACK_CAPACITY) << f.what;
        }
    }
}

}  // namespace
