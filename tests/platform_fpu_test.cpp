#include <gtest/gtest.h>

#include <cmath>

#include "platform/fpu.h"

namespace {

#if MOS_FPU_HAS_CONTROL_WORD
// volatile keeps the compiler from folding the sums at build time: they
// must run on the unit as fpu_init leaves it.
TEST(Fpu, ExtendedPrecisionNearestAndMasked) {
    fpu_init();
    EXPECT_EQ(fpu_control_word(), FPU_CONTROL_WORD);
    volatile long double one = 1.0L, tiny = std::ldexp(1.0L, -63), zero = 0.0L;
    // A 64-bit significand keeps 1 + 2^-63; a 53-bit one would lose it.
    EXPECT_NE(one + tiny, one);
    // Half an ulp of 1 rounds to even, that is down to 1.
    EXPECT_EQ(one + tiny / 2, one);
    // Masked exceptions: a division by zero and 0/0 give values, no trap.
    EXPECT_TRUE(std::isinf(one / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
}
#endif

} // namespace
