// The software extended type is the x87, bit for bit: compared with the
// hardware on millions of operands per operation where the host has one,
// and elsewhere with digests of the hardware's results taken on x86-64.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "extended_cases.h"
#include "extended_digests.h"
#include "platform/bits_as.h"
#include "platform/extended.h"
#include "platform/fpu.h"

namespace {

std::string hex(Bits80 b) {
    char text[40];
    std::snprintf(text, sizeof text, "%04x:%016llx", b.sign_exponent, static_cast<unsigned long long>(b.significand));
    return text;
}

// A few results worth reading, on every host.
TEST(SoftExtended, KnownResults) {
    const SoftExtended one(1.0), two(2.0), zero(0.0), minus_zero(-0.0), infinity(1.0 / 0.0);
    const SoftExtended tiny = soft_extended::make(16383 - 64, soft_extended::INTEGER_BIT);  // 2^-64
    struct Case {
        const char* what;
        SoftExtended got;
        Bits80 want;
    } cases[] = {
        {"1 + 2^-64 is a tie: to even, 1", one + tiny, make80(0x3FFF, 0x8000000000000000ull)},
        {"1 + 3 * 2^-64 is a tie: to even, up", one + soft_extended::make(16383 - 63, 0xC000000000000000ull),
         make80(0x3FFF, 0x8000000000000002ull)},
        {"sqrt 2", ext_sqrt(two), make80(0x3FFF, 0xB504F333F9DE6484ull)},
        {"1 / 3", one / SoftExtended(3.0), make80(0x3FFD, 0xAAAAAAAAAAAAAAABull)},
        {"inf - inf: the default NaN", infinity - infinity, make80(0xFFFF, 0xC000000000000000ull)},
        {"0 * inf", zero * infinity, make80(0xFFFF, 0xC000000000000000ull)},
        {"sqrt of -1", ext_sqrt(-one), make80(0xFFFF, 0xC000000000000000ull)},
        {"sqrt of -0 is -0", ext_sqrt(minus_zero), make80(0x8000, 0)},
        {"-0 + -0 is -0", minus_zero + minus_zero, make80(0x8000, 0)},
        {"1 - 1 is +0", one - one, make80(0, 0)},
        {"1 / -0", one / minus_zero, make80(0xFFFF, 0x8000000000000000ull)},
        {"the smallest normal halved: a subnormal", soft_extended::make(1, soft_extended::INTEGER_BIT) * SoftExtended(0.5),
         make80(0, 0x4000000000000000ull)},
        {"2^16383 * 2 overflows", soft_extended::make(0x7FFE, soft_extended::INTEGER_BIT) * two,
         make80(0x7FFF, 0x8000000000000000ull)},
        {"a float signalling NaN loads quiet", SoftExtended(bits_as<float>(0x7F800001u)),
         make80(0x7FFF, 0xC000010000000000ull)},
        {"remainder of -2.5 by 1", ext_remainder_one(SoftExtended(-2.5)), make80(0xBFFE, 0x8000000000000000ull)},
        {"remainder of -3 by 1 is -0", ext_remainder_one(SoftExtended(-3.0)), make80(0x8000, 0)},
        {"remainder of 2^70 by 1", ext_remainder_one(SoftExtended(0x1p70)), make80(0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(hex(bits80(c.got)), hex(c.want)) << c.what;

    // To float: once, to nearest even, with float subnormals.
    EXPECT_EQ(bits_as<uint32_t>(static_cast<float>(one + soft_extended::make(16383 - 24, soft_extended::INTEGER_BIT))),
              0x3F800000u);  // 1 + 2^-24: a tie, to even
    EXPECT_EQ(bits_as<uint32_t>(static_cast<float>(SoftExtended(0x1p-149) * SoftExtended(0.75))), 0x00000001u);
    EXPECT_EQ(bits_as<uint32_t>(static_cast<float>(SoftExtended(0x1p-149) * SoftExtended(0.5))), 0x00000000u);
    EXPECT_EQ(bits_as<uint32_t>(static_cast<float>(SoftExtended(0x1p200))), 0x7F800000u);

    // Unordered comparisons are false, but for !=; signed zeros are equal.
    const SoftExtended nan = infinity - infinity;
    EXPECT_FALSE(nan < one || one < nan || nan == nan || nan <= nan || nan > one || nan >= one);
    EXPECT_TRUE(nan != nan);
    EXPECT_TRUE(zero == minus_zero && !(minus_zero < zero) && zero <= minus_zero);
    EXPECT_TRUE(-two < -one && -one < minus_zero && one < infinity && -infinity < -two);
}

// The software results of an operation's case stream, digested.
uint64_t soft_digest(ExtendedOp op, uint64_t cases) {
    ResultDigest digest;
    for (uint64_t i = 0; i < cases; ++i) digest.add(soft_result(op, extended_case(op, i)));
    return digest.hash;
}

// Every host: the software type gives what the hardware gave on x86-64.
TEST(SoftExtended, MatchesDigestsOfTheHardware) {
    for (ExtendedOp op : EXTENDED_OPS) {
        EXPECT_EQ(soft_digest(op, EXTENDED_DIGEST_CASES), EXTENDED_DIGESTS[static_cast<int>(op)]) << op_name(op);
    }
}

#if MOS_HOST_HAS_X87

std::string describe(ExtendedOp op, uint64_t index, const ExtendedCase& c) {
    return std::string(op_name(op)) + " case " + std::to_string(index) + ": a " + hex(c.a) + " b " + hex(c.b) +
           " raw " + std::to_string(c.raw);
}

Bits80 hardware_result(ExtendedOp op, const ExtendedCase& c) {
    // volatile: each operation runs on the unit, at run time, as written.
    volatile long double a = x87_value(c.a), b = x87_value(c.b);
    switch (op) {
    case ExtendedOp::ADD: return x87_bits(a + b);
    case ExtendedOp::SUBTRACT: return x87_bits(a - b);
    case ExtendedOp::MULTIPLY: return x87_bits(a * b);
    case ExtendedOp::DIVIDE: return x87_bits(a / b);
    case ExtendedOp::SQUARE_ROOT: return x87_bits(__builtin_sqrtl(a));
    case ExtendedOp::REMAINDER_ONE: return x87_bits(__builtin_fmodl(a, 1.0L));
    case ExtendedOp::TO_FLOAT: return Bits80{bits_as<uint32_t>(static_cast<float>(a)), 0};
    case ExtendedOp::TO_DOUBLE: return Bits80{bits_as<uint64_t>(static_cast<double>(a)), 0};
    case ExtendedOp::FROM_FLOAT: {
        volatile float f = bits_as<float>(static_cast<uint32_t>(c.raw));
        return x87_bits(static_cast<long double>(f));
    }
    case ExtendedOp::FROM_DOUBLE: {
        volatile double d = bits_as<double>(c.raw);
        return x87_bits(static_cast<long double>(d));
    }
    case ExtendedOp::FROM_INT: {
        volatile int i = case_int(c.raw);
        return x87_bits(static_cast<long double>(i));
    }
    case ExtendedOp::LESS: return Bits80{a < b, 0};
    case ExtendedOp::LESS_EQUAL: return Bits80{a <= b, 0};
    case ExtendedOp::EQUAL: return Bits80{a == b, 0};
    }
    return Bits80{};
}

// Cases of an operation where `result` differs from the hardware; the
// first few are described in `report`.
uint64_t count_differences(ExtendedOp op, uint64_t cases, Bits80 (*result)(ExtendedOp, const ExtendedCase&),
                           std::string* report) {
    uint64_t differences = 0;
    for (uint64_t i = 0; i < cases; ++i) {
        const ExtendedCase c = extended_case(op, i);
        const Bits80 want = hardware_result(op, c), got = result(op, c);
        if (got == want) continue;
        if (++differences <= 5) *report += describe(op, i, c) + ": got " + hex(got) + ", the x87 gives " + hex(want) + "\n";
    }
    return differences;
}

constexpr uint64_t HARDWARE_CASES = 4u << 20;

TEST(SoftExtendedOnX87, EqualsTheHardwareOnEveryCase) {
    fpu_init();
    for (ExtendedOp op : EXTENDED_OPS) {
        std::string report;
        EXPECT_EQ(count_differences(op, HARDWARE_CASES, soft_result, &report), 0u) << report;
    }
}

// The digests that the other hosts check are the hardware's own: print a
// new table when the case streams change.
TEST(SoftExtendedOnX87, DigestsAreTheHardwares) {
    fpu_init();
    std::string table;
    bool same = true;
    for (ExtendedOp op : EXTENDED_OPS) {
        ResultDigest digest;
        for (uint64_t i = 0; i < EXTENDED_DIGEST_CASES; ++i) digest.add(hardware_result(op, extended_case(op, i)));
        char line[80];
        std::snprintf(line, sizeof line, "    0x%016llxull,  // %s\n", static_cast<unsigned long long>(digest.hash),
                      op_name(op));
        table += line;
        same = same && digest.hash == EXTENDED_DIGESTS[static_cast<int>(op)];
    }
    EXPECT_TRUE(same) << "tests/extended_digests.h should hold:\n" << table;
}

// Rounding ties away from zero instead of to even: what a subtly wrong
// rounding gives. The cases must be able to tell.
Bits80 add_ties_away(ExtendedOp, const ExtendedCase& c) {
    // The exact error of the rounded sum (|a| >= |b| after the swap); a tie
    // rounded toward zero moves one ulp away.
    volatile long double a = x87_value(c.a), b = x87_value(c.b);
    if (__builtin_fabsl(a) < __builtin_fabsl(b)) {
        const long double t = a;
        a = b;
        b = t;
    }
    const long double sum = a + b;
    const long double error = b - (sum - a);
    const Bits80 s = x87_bits(sum);
    const int exponent = s.sign_exponent & 0x7FFF;
    const bool finite = exponent != 0 && exponent != 0x7FFF && !(error != error);
    if (finite && error != 0 && __builtin_fabsl(error) == __builtin_ldexpl(1.0L, exponent - 16383 - 64) &&
        (error > 0) == (sum > 0)) {
        return x87_bits(sum + 2 * error);
    }
    return s;
}

Bits80 to_float_ties_away(ExtendedOp op, const ExtendedCase& c) {
    const Bits80 right = soft_result(op, c);
    const int e = (c.a.sign_exponent & 0x7FFF) - 16383;
    const bool tie = (c.a.significand & ((1ull << 40) - 1)) == (1ull << 39);
    if (e >= -126 && e <= 127 && tie && (right.significand & 1) == 0 && ((c.a.significand >> 40) & 1) == 0) {
        return Bits80{right.significand + 1, 0};
    }
    return right;
}

TEST(SoftExtendedOnX87, TiesAwayFromZeroWouldBeCaught) {
    fpu_init();
    std::string report;
    EXPECT_GT(count_differences(ExtendedOp::ADD, HARDWARE_CASES, add_ties_away, &report), 1000u);
    EXPECT_GT(count_differences(ExtendedOp::TO_FLOAT, HARDWARE_CASES, to_float_ties_away, &report), 100u);
}

// The square root with one of its last steps weakened: the halfway test
// taking a remainder equal to the root as past the half, or an estimate
// that overshoots the root kept uncorrected. (The upward correction is a
// guard the estimate has not been seen to need: in 8 million roots within
// 2^-45 above an integer it never fell below the floor.)
enum class RootStep { HALFWAY_TEST, CORRECTION_DOWN };

template <RootStep weakened>
Bits80 weakened_square_root(ExtendedOp op, const ExtendedCase& c) {
    using namespace soft_extended;
    const SoftExtended a = soft_from(c.a);
    if (a.sign_exponent - 1u >= MAX_EXPONENT - 1) return soft_result(op, c);  // not positive and normal
    const int32_t e = static_cast<int32_t>(a.sign_exponent) - BIAS;
    const bool odd = (e & 1) != 0;
    const Uint128 n = root_operand(a.significand, odd);
    uint64_t root = estimate_square_root(a.significand, odd);
    // Without the correction the remainder stays as the test finds it.
    Uint128 remainder = n - static_cast<Uint128>(root) * root;
    if (weakened != RootStep::CORRECTION_DOWN || n >= static_cast<Uint128>(root) * root) {
        root = settle_square_root(n, root, &remainder);
    }
    const uint64_t below = weakened == RootStep::HALFWAY_TEST
                               ? (remainder >= root ? HALF + 1 : static_cast<uint64_t>(remainder != 0))
                               : bits_below_root(root, remainder);
    return bits80(round_pack(0, (odd ? (e - 1) / 2 : e / 2) + BIAS, root, below));
}

// The roots beside a halfway point and beside an integer (extended_cases.h)
// reach both steps.
TEST(SoftExtendedOnX87, AWeakenedSquareRootWouldBeCaught) {
    fpu_init();
    std::string report;
    EXPECT_GT(count_differences(ExtendedOp::SQUARE_ROOT, HARDWARE_CASES, weakened_square_root<RootStep::HALFWAY_TEST>,
                                &report),
              1000u);
    EXPECT_GT(count_differences(ExtendedOp::SQUARE_ROOT, HARDWARE_CASES,
                                weakened_square_root<RootStep::CORRECTION_DOWN>, &report),
              1000u);
}

#endif

}  // namespace
