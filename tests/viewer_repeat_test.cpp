// The remainder by 1 that OP_MODULUS uses must give fmodl's bits for every
// input: signed zeros, denormals, integers, halves, the edges at 2^63 and
// 2^64, infinities and NaNs of either sign and any payload. The library's
// fmodl is the x87's own remainder, so this runs where there is one; it
// checks the software type there too when the viewer is built on it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "extended_bits.h"
#include "platform/fpu.h"
#include "viewer/vector_math.h"
#include "test_support/float_bits.h"

#if MOS_HOST_HAS_X87

namespace {

// The viewer's remainder of t, whichever type it is built on.
Bits80 viewer_remainder(long double t) {
#if MOS_SOFT_EXTENDED
    return bits80(ext_remainder_one(soft_from(x87_bits(t))));
#else
    return x87_bits(ext_remainder_one(t));
#endif
}

void expect_as_fmodl(long double t) {
    const Bits80 want = x87_bits(__builtin_fmodl(t, 1.0L));
    const Bits80 got = viewer_remainder(t);
    ASSERT_EQ(got, want) << "t = " << static_cast<double>(t) << " (0x" << std::hex << x87_bits(t).sign_exponent << ":"
                         << x87_bits(t).significand << ")";
}

struct RemainderTest : ::testing::Test {
    void SetUp() override { fpu_init(); }
};

TEST_F(RemainderTest, SpecialValues) {
    const long double two63 = 0x1p63L, two64 = 0x1p64L;
    std::vector<long double> values = {
        0.0L, LDBL_TRUE_MIN, LDBL_MIN, 1e-300L, 0.25L, 0.5L, 1.0L, 1.5L, 2.0L, 2.5L, 3.0L, 1e6L + 0.5L,
        std::nextafter(0.5L, 0.0L), std::nextafter(0.5L, 1.0L), std::nextafter(1.0L, 0.0L), std::nextafter(1.0L, 2.0L),
        0x1p62L, 0x1p62L + 0.5L, 0x1p62L + 0.25L, std::nextafter(0x1p62L, 0.0L),
        two63 - 0.5L, two63 - 1.0L, two63 - 1.5L, std::nextafter(two63, 0.0L), two63, std::nextafter(two63, two64),
        two64 - 1.0L, two64, std::nextafter(two64, 0.0L), 0x1p100L, 0x1p16000L, LDBL_MAX,
        static_cast<long double>(FLT_MAX), static_cast<long double>(FLT_MIN), 1e19L, 9.2233715e18L,
        HUGE_VALL, __builtin_nanl(""), __builtin_nanl("0x123456"), __builtin_nansl(""),
        // The invalid operation's own NaN, and one with every payload bit.
        HUGE_VALL - HUGE_VALL, x87_value(make80(0x7FFF, 0xFFFFFFFFFFFFFFFFull)),
    };
    for (long double v : values) {
        expect_as_fmodl(v);
        expect_as_fmodl(-v);
    }
}

TEST_F(RemainderTest, EveryIntegerAndHalfNearTheEdges) {
    for (long double base : {0.0L, 1e3L, 0x1p52L, 0x1p53L, 0x1p62L, 0x1p63L - 64.0L, 0x1p63L, 0x1p64L}) {
        for (int k = -64; k <= 64; ++k) {
            for (long double part : {0.0L, 0.25L, 0.5L, 0.75L}) {
                expect_as_fmodl(base + k + part);
                expect_as_fmodl(-(base + k + part));
            }
        }
    }
}

// What the viewer feeds it: a float coordinate plus 0.5. Every sign and
// exponent, with low significand bits of many kinds.
TEST_F(RemainderTest, FloatCoordinatesPlusOneHalf) {
    const uint32_t lows[] = {0x0, 0x1, 0x2, 0x7FFF, 0x8000, 0xFFFF, 0x5A5A, 0xA5A5};
    for (uint32_t high = 0; high <= 0xFFFF; ++high) {
        for (uint32_t low : lows) {
            const long double c = from_bits((high << 16) | low);
            expect_as_fmodl(c + 0.5L);
            expect_as_fmodl(c);
        }
    }
}

// Scattered extended values at every exponent from 2^-80 to 2^80.
TEST_F(RemainderTest, ScatteredExtendedValues) {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int exponent = -80; exponent <= 80; ++exponent) {
        for (int i = 0; i < 500; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            const uint64_t significand = state | 0x8000000000000000ull;
            const long double x = x87_value(make80(static_cast<uint16_t>(0x3FFF + exponent), significand));
            expect_as_fmodl(x);
            expect_as_fmodl(-x);
        }
    }
}

} // namespace

#endif
