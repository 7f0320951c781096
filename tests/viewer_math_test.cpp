#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <span>

#include "expected_values.h"
#include "platform/fpu.h"
#include "viewer/vector_math.h"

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

Vec3 vec(Triple t) { return Vec3{t.x, t.y, t.z}; }

TEST_F(MathTest, SphereDistance) {
    for (const SphereDistance& c : SPHERE_DISTANCES)
        EXPECT_EQ(sphere_distance(widen(vec(c.point)), vec(c.centre), c.radius), c.distance) << c.distance;
}

void expect_box_distances(const BoxDistance* cases, size_t count) {
    for (const BoxDistance& c : std::span(cases, count)) {
        const Extended d = box_distance(widen(vec(c.offset)), vec(c.half_size));
        if (c.nan) EXPECT_TRUE(ext_is_nan(d));
        else EXPECT_EQ(d, c.root ? ext_sqrt(Extended{c.distance}) : Extended{c.distance}) << c.distance;
    }
}

TEST_F(MathTest, BoxDistance) { expect_box_distances(BOX_DISTANCES, std::size(BOX_DISTANCES)); }

TEST_F(MathTest, BoxDistanceNaNFollowsArgumentOrder) {
    expect_box_distances(BOX_DISTANCES_WITH_A_NAN, std::size(BOX_DISTANCES_WITH_A_NAN));
}

TEST_F(MathTest, RepeatPointTruncatesTowardZero) {
    for (const RepeatedCoordinate& c : REPEATED_COORDINATES)
        EXPECT_EQ(repeat_point({c.in, 0, 0}).x, c.out) << "c = " << c.in;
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

// A float is rounded once, where it is stored: an extended result straight
// to float, not through double, and a float sum as it is made, not carried
// on in a wider register (as the x87 does for float on 32-bit x86 unless
// float goes through SSE2).
TEST_F(MathTest, FloatsAreRoundedOnceWhereStored) {
    const float half_ulp = std::ldexp(1.0f, -24), tiny = std::ldexp(1.0f, -60);
    // Just past half-way between 1 and the next float: up. Through double
    // the 2^-60 would go first and leave a tie, which goes to even, 1.
    XVec3 sum = vec_add(vec_add({1, 0, 0}, {half_ulp, 0, 0}), {tiny, 0, 0});
    EXPECT_EQ(store(sum).x, std::nextafter(1.0f, 2.0f));
    // Each sum a tie that goes to even, 1; unrounded in between, the two
    // halves would make a whole step.
    volatile float one = 1.0f, half = half_ulp;
    const float twice = one + half + half;
    EXPECT_EQ(twice, 1.0f);
}

} // namespace
