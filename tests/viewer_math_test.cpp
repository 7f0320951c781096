#include <gtest/gtest.h>

#include "platform/fpu.h"
#include "viewer/vector_math.h"
#include "viewer_test_support.h"

namespace {

const long double NaN = std::nanl("");
const float NaN_FLOAT = std::nanf("");

struct MathTest : ::testing::Test {
    void SetUp() override { fpu_init(); }
};

TEST_F(MathTest, CrossProductIsRightHandedAndOrdered) {
    XVec3 a = vec_cross({0, 1, 0}, {0, 0, -1});
    EXPECT_EQ(a.x, -1.0L);
    EXPECT_EQ(a.y, 0.0L);
    EXPECT_EQ(a.z, 0.0L);
    XVec3 b = vec_cross({0, 0, -1}, {-1, 0, 0});
    EXPECT_EQ(b.x, 0.0L);
    EXPECT_EQ(b.y, 1.0L);
    EXPECT_EQ(b.z, 0.0L);
}

TEST_F(MathTest, LengthAndNormalize) {
    EXPECT_EQ(vec_length({1, 2, 2}), 3.0L);
    XVec3 n = vec_normalize({0, 0, 0});
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));
}

TEST_F(MathTest, ScalarMaxMinDecideByOneComparison) {
    EXPECT_TRUE(std::isnan(scalar_max(NaN, 1)));
    EXPECT_EQ(scalar_max(1, NaN), 1.0L);
    EXPECT_EQ(scalar_min(NaN, 1), 1.0L);
    EXPECT_TRUE(std::isnan(scalar_min(1, NaN)));
    // Equal values: max gives a, min gives b; the sign of zero shows which.
    EXPECT_TRUE(std::signbit(scalar_max(-0.0L, 0.0L)));
    EXPECT_FALSE(std::signbit(scalar_min(-0.0L, 0.0L)));
}

TEST_F(MathTest, SphereDistance) {
    EXPECT_EQ(sphere_distance({0, 0, 0}, {0, 0, 0}, 1.5f), -1.5L);
    EXPECT_EQ(sphere_distance({0, 0, 3}, {0, 0, 0}, 1.0f), 2.0L);
    EXPECT_EQ(sphere_distance({4, 5, 6}, {1, 1, 6}, 0.0f), 5.0L);
}

TEST_F(MathTest, BoxDistance) {
    EXPECT_EQ(box_distance({0, 0, 0}, {1, 2, 3}), -1.0L);
    EXPECT_EQ(box_distance({1.5, 0, 0}, {1, 1, 1}), 0.5L);
    EXPECT_EQ(box_distance({2, 3, 0}, {1, 1, 1}), std::sqrt(5.0L));
}

TEST_F(MathTest, BoxDistanceNaNFollowsArgumentOrder) {
    // A NaN in y or z drops out of the max; one in x makes the result NaN.
    EXPECT_EQ(box_distance({0, 0, 0}, {1, NaN_FLOAT, 2}), -1.0L);
    EXPECT_EQ(box_distance({0, 0, 0}, {1, 2, NaN_FLOAT}), -1.0L);
    EXPECT_TRUE(std::isnan(box_distance({0, 0, 0}, {NaN_FLOAT, 1, 2})));
    // Outside, a NaN component of q counts as 0.
    EXPECT_EQ(box_distance({3, 0, 0}, {1, NaN_FLOAT, 1}), 2.0L);
}

TEST_F(MathTest, RepeatPointTruncatesTowardZero) {
    struct Case {
        long double in, out;
    } cases[] = {
        {1.0L, 0.0L}, {-1.0L, -1.0L}, {0.25L, 0.25L}, {0.5L, -0.5L},
        {-0.5L, -0.5L}, {2.75L, -0.25L}, {-1.25L, -0.25L - 1.0L}, {1e30L, -0.5L},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repeat_point({c.in, 0, 0}).x, c.out) << "c = " << static_cast<double>(c.in);
    }
    XVec3 inf = repeat_point({INFINITY, -INFINITY, NaN});
    EXPECT_TRUE(std::isnan(inf.x) && std::isnan(inf.y) && std::isnan(inf.z));
}

TEST_F(MathTest, ArithmeticIsExtendedUntilStored) {
    // 1 + 2^-40 survives in extended precision and is lost only in a float.
    const float tiny = std::ldexp(1.0f, -40);
    XVec3 sum = vec_add({1, 0, 0}, {tiny, 0, 0});
    EXPECT_NE(sum.x, 1.0L);
    EXPECT_EQ(store(sum).x, 1.0f);
}

} // namespace
