#include <gtest/gtest.h>

#include <cmath>

#include "platform/fpu.h"
#include "viewer/vector_math.h"
#include "test_support/float_bits.h"
#include "test_support/scene_bytes.h"

namespace {

const float NaN = std::nanf("");

struct MathTest : ::testing::Test {
    void SetUp() override { fpu_init(); }
};

TEST_F(MathTest, CrossProductIsRightHandedAndOrdered) {
    XVec3 a = vec_cross({0, 1, 0}, {0, 0, -1});
    EXPECT_EQ(a.x, -1.0);
    EXPECT_EQ(a.y, 0.0);
    EXPECT_EQ(a.z, 0.0);
    XVec3 b = vec_cross({0, 0, -1}, {-1, 0, 0});
    EXPECT_EQ(b.x, 0.0);
    EXPECT_EQ(b.y, 1.0);
    EXPECT_EQ(b.z, 0.0);
}

TEST_F(MathTest, LengthAndNormalize) {
    EXPECT_EQ(vec_length({1, 2, 2}), 3.0);
    XVec3 n = vec_normalize({0, 0, 0});
    EXPECT_TRUE(ext_is_nan(n.x) && ext_is_nan(n.y) && ext_is_nan(n.z));
}

TEST_F(MathTest, ScalarMaxMinDecideByOneComparison) {
    EXPECT_TRUE(ext_is_nan(scalar_max(NaN, 1)));
    EXPECT_EQ(scalar_max(1, NaN), 1.0);
    EXPECT_EQ(scalar_min(NaN, 1), 1.0);
    EXPECT_TRUE(ext_is_nan(scalar_min(1, NaN)));
    // Equal values: max gives a, min gives b; the sign of zero shows which.
    EXPECT_TRUE(std::signbit(static_cast<double>(scalar_max(-0.0, 0.0))));
    EXPECT_FALSE(std::signbit(static_cast<double>(scalar_min(-0.0, 0.0))));
}

TEST_F(MathTest, SphereDistance) {
    EXPECT_EQ(sphere_distance({0, 0, 0}, {0, 0, 0}, 1.5f), -1.5);
    EXPECT_EQ(sphere_distance({0, 0, 3}, {0, 0, 0}, 1.0f), 2.0);
    EXPECT_EQ(sphere_distance({4, 5, 6}, {1, 1, 6}, 0.0f), 5.0);
}

TEST_F(MathTest, BoxDistance) {
    EXPECT_EQ(box_distance({0, 0, 0}, {1, 2, 3}), -1.0);
    EXPECT_EQ(box_distance({1.5, 0, 0}, {1, 1, 1}), 0.5);
    EXPECT_EQ(box_distance({2, 3, 0}, {1, 1, 1}), ext_sqrt(Extended{5.0}));
}

TEST_F(MathTest, BoxDistanceNaNFollowsArgumentOrder) {
    // A NaN in y or z drops out of the max; one in x makes the result NaN.
    EXPECT_EQ(box_distance({0, 0, 0}, {1, NaN, 2}), -1.0);
    EXPECT_EQ(box_distance({0, 0, 0}, {1, 2, NaN}), -1.0);
    EXPECT_TRUE(ext_is_nan(box_distance({0, 0, 0}, {NaN, 1, 2})));
    // Outside, a NaN component of q counts as 0.
    EXPECT_EQ(box_distance({3, 0, 0}, {1, NaN, 1}), 2.0);
}

TEST_F(MathTest, RepeatPointTruncatesTowardZero) {
    struct Case {
        Extended in, out;
    } cases[] = {
        {1.0, 0.0}, {-1.0, -1.0}, {0.25, 0.25}, {0.5, -0.5},
        {-0.5, -0.5}, {2.75, -0.25}, {-1.25, -1.25}, {1e30, -0.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repeat_point({c.in, 0, 0}).x, c.out) << "c = " << static_cast<double>(c.in);
    }
    XVec3 inf = repeat_point({INFINITY, -INFINITY, NaN});
    EXPECT_TRUE(ext_is_nan(inf.x) && ext_is_nan(inf.y) && ext_is_nan(inf.z));
}

TEST_F(MathTest, ArithmeticIsExtendedUntilStored) {
    // 1 + 2^-40 survives in extended precision and is lost only in a float.
    const float tiny = std::ldexp(1.0f, -40);
    XVec3 sum = vec_add({1, 0, 0}, {tiny, 0, 0});
    EXPECT_NE(sum.x, 1.0);
    EXPECT_EQ(store(sum).x, 1.0f);
}

} // namespace
