// The rare cases of the software extended type: zeros, subnormals,
// infinities, NaNs, results past the normal range, division, and the
// narrowing to double.
#include "platform/soft_extended.h"

namespace soft_extended {

namespace {

// x / 2^shift, with every bit shifted out ORed into the lowest: enough for
// one correct rounding as long as that lies well below the rounding point.
Uint128 shift_right_jam(Uint128 x, uint32_t shift) {
    if (shift == 0) return x;
    if (shift < 128) return (x >> shift) | static_cast<Uint128>((x << (128 - shift)) != 0);
    return static_cast<Uint128>(x != 0);
}

// std::countl_zero of the two words, which it does not take as one.
int countl_zero_128(Uint128 x) {
    const uint64_t high = static_cast<uint64_t>(x >> 64);
    return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<uint64_t>(x));
}

SoftExtended quieted(SoftExtended x) { return make(x.sign_exponent, x.significand | QUIET_BIT); }

bool is_signalling(SoftExtended x) { return (x.significand & QUIET_BIT) == 0; }

// One NaN among the operands, or two: a quiet NaN wins over a signalling
// one, then the larger significand, then the positive one; the value comes
// out quiet.
SoftExtended propagate_nan(SoftExtended a, SoftExtended b) {
    const bool a_nan = is_nan(a), b_nan = is_nan(b);
    if (a_nan && b_nan) {
        if (is_signalling(a) != is_signalling(b)) return quieted(is_signalling(a) ? b : a);
        if (a.significand != b.significand) return quieted(a.significand > b.significand ? a : b);
        // Equal significands: the positive one.
        return quieted(sign_of(a) == 0 ? a : b);
    }
    return quieted(a_nan ? a : b);
}

bool is_infinity(SoftExtended x) { return exponent_of(x) == MAX_EXPONENT && (x.significand << 1) == 0; }

SoftExtended infinity(uint16_t sign) { return make(static_cast<uint16_t>(sign | MAX_EXPONENT), INTEGER_BIT); }

// Any finite nonzero value, a subnormal too.
Unpacked unpack(SoftExtended x) {
    const uint32_t e = exponent_of(x);
    if (e != 0 && (x.significand & INTEGER_BIT) != 0) return unpack_normal(x);
    // A subnormal has exponent 1 and no integer bit.
    const int zeros = std::countl_zero(x.significand);
    return Unpacked{sign_of(x), (e == 0 ? 1 : static_cast<int32_t>(e)) - zeros, x.significand << zeros};
}

// floor(n / d) for n < 2^128 and a quotient below 2^64, and n minus its
// product with d. A double quotient gives about 52 bits; one step on the
// exact integer remainder brings it within one, which an exact test settles.
uint64_t integer_divide(Uint128 n, uint64_t d, Uint128* remainder) {
    const double d_estimate = static_cast<double>(d);
    const double n_estimate = static_cast<double>(static_cast<uint64_t>(n >> 64)) * 0x1p64;
    const double q_estimate = n_estimate / d_estimate;
    uint64_t q = q_estimate >= 0x1p64 ? ~0ull : static_cast<uint64_t>(q_estimate);
    // |n - q d| < 2^78: shifted by 15 it fits an int64.
    const Int128 error = static_cast<Int128>(n - static_cast<Uint128>(q) * d);
    const double step = static_cast<double>(static_cast<int64_t>(error >> 15)) * 0x1p15 / d_estimate;
    const Int128 corrected = static_cast<Int128>(q) + static_cast<int64_t>(step);
    q = corrected < 0 ? 0 : corrected > static_cast<Int128>(~0ull) ? ~0ull : static_cast<uint64_t>(corrected);
    Uint128 product = static_cast<Uint128>(q) * d;
    while (product > n) {
        product -= d;
        --q;
    }
    while (n - product >= d) {
        product += d;
        ++q;
    }
    *remainder = n - product;
    return q;
}

// A finite value rounded to an IEEE binary format of fraction_bits and
// exponents min_exponent to max_exponent, as its bits without the sign.
uint64_t narrow_finite(Unpacked x, int fraction_bits, int min_exponent, int max_exponent) {
    const int e = x.exponent - BIAS;
    if (e > max_exponent) return static_cast<uint64_t>(2 * max_exponent + 1) << fraction_bits;  // infinity
    // Bits of the significand that do not fit, more for a subnormal result.
    int shift = 63 - fraction_bits;
    int biased = e + max_exponent;
    if (e < min_exponent) {
        shift += min_exponent - e;
        biased = 0;
    }
    if (shift > 64) return 0;  // below half the smallest subnormal
    const uint64_t kept = shift == 64 ? 0 : x.significand >> shift;
    uint64_t rounded = kept + rounds_up(x.significand << (64 - shift), kept);
    const uint64_t integer_bit = 1ull << fraction_bits;
    if (biased == 0) return rounded;  // a carry into the integer bit makes it the smallest normal
    if ((rounded >> (fraction_bits + 1)) != 0) {
        rounded >>= 1;
        ++biased;
        if (biased == 2 * max_exponent + 1) return static_cast<uint64_t>(biased) << fraction_bits;
    }
    return (static_cast<uint64_t>(biased) << fraction_bits) | (rounded & (integer_bit - 1));
}

}  // namespace

SoftExtended round_pack_out_of_range(uint16_t sign, int32_t exponent, uint64_t high, uint64_t low) {
    if (exponent >= static_cast<int32_t>(MAX_EXPONENT)) return infinity(sign);
    // Below the normal range: shifted to exponent 1 and rounded there once.
    const Uint128 value = shift_right_jam((static_cast<Uint128>(high) << 64) | low, static_cast<uint32_t>(1 - exponent));
    uint64_t result = static_cast<uint64_t>(value >> 64);
    result += rounds_up(static_cast<uint64_t>(value), result);
    // A carry into the integer bit gives the smallest normal.
    return make(static_cast<uint16_t>(sign | ((result & INTEGER_BIT) != 0 ? 1 : 0)), result);
}

SoftExtended add_far(Unpacked a, Unpacked b) {
    // As add_normal, with what the alignment shifts out kept as one
    // sticky bit: 63 bits lie between it and the rounding point.
    const Uint128 big = static_cast<Uint128>(a.significand) << 63;
    const Uint128 small =
        shift_right_jam(static_cast<Uint128>(b.significand) << 63, static_cast<uint32_t>(a.exponent - b.exponent));
    Uint128 sum = a.sign == b.sign ? big + small : big - small;
    const int zeros = countl_zero_128(sum);
    sum <<= zeros;
    return round_pack(a.sign, a.exponent + 1 - zeros, static_cast<uint64_t>(sum >> 64), static_cast<uint64_t>(sum));
}

SoftExtended add_cancelled(uint16_t sign, int32_t exponent, uint64_t low) {
    // The top 64 bits cancelled: the difference is exact.
    if (low == 0) return make(0, 0);  // x - x is +0 when rounding to nearest
    const int zeros = std::countl_zero(low);
    return round_pack(sign, exponent + 1 - 64 - zeros, low << zeros, 0);
}

SoftExtended add_special(SoftExtended a, SoftExtended b) {
    if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
    if (is_infinity(a)) return is_infinity(b) && sign_of(a) != sign_of(b) ? DEFAULT_NAN : a;
    if (is_infinity(b)) return b;
    if (is_zero(a) && is_zero(b)) return make(static_cast<uint16_t>(sign_of(a) & sign_of(b)), 0);
    if (is_zero(a)) return b;
    if (is_zero(b)) return a;
    return add_normal(unpack(a), unpack(b));
}

SoftExtended subtract_special(SoftExtended a, SoftExtended b) {
    if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
    return add_special(a, negate(b));
}

SoftExtended multiply_special(SoftExtended a, SoftExtended b) {
    if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
    const uint16_t sign = static_cast<uint16_t>((a.sign_exponent ^ b.sign_exponent) & SIGN);
    if (is_infinity(a) || is_infinity(b)) return is_zero(a) || is_zero(b) ? DEFAULT_NAN : infinity(sign);
    if (is_zero(a) || is_zero(b)) return make(sign, 0);
    return multiply_normal(unpack(a), unpack(b));
}

SoftExtended divide(SoftExtended a, SoftExtended b) {
    if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
    const uint16_t sign = static_cast<uint16_t>((a.sign_exponent ^ b.sign_exponent) & SIGN);
    if (is_infinity(a)) return is_infinity(b) ? DEFAULT_NAN : infinity(sign);
    if (is_infinity(b)) return make(sign, 0);
    if (is_zero(b)) return is_zero(a) ? DEFAULT_NAN : infinity(sign);
    if (is_zero(a)) return make(sign, 0);
    const Unpacked ua = unpack(a), ub = unpack(b);
    // A quotient of 64 bits: the dividend's significand times 2^63, or 2^64
    // when it is the smaller.
    const bool smaller = ua.significand < ub.significand;
    const Uint128 n = static_cast<Uint128>(ua.significand) << (smaller ? 64 : 63);
    Uint128 remainder;
    const uint64_t q = integer_divide(n, ub.significand, &remainder);
    const Uint128 twice = remainder * 2;
    const uint64_t low = twice > ub.significand ? HALF + 1 : twice == ub.significand ? HALF : (remainder != 0 ? 1 : 0);
    return round_pack(sign, ua.exponent - ub.exponent + BIAS - (smaller ? 1 : 0), q, low);
}

SoftExtended square_root_special(SoftExtended a) {
    if (is_nan(a)) return quieted(a);
    if (is_zero(a)) return a;  // the root of -0 is -0
    if (sign_of(a) != 0) return DEFAULT_NAN;
    if (is_infinity(a)) return a;
    const Unpacked ua = unpack(a);
    return square_root_normal(ua.exponent - BIAS, ua.significand);
}

SoftExtended remainder_one_special(SoftExtended t) {
    if (is_nan(t)) return quieted(t);
    if (is_infinity(t)) return DEFAULT_NAN;
    return t;  // zero or subnormal: below 1
}

float to_float_special(SoftExtended x) {
    const uint32_t sign = static_cast<uint32_t>(sign_of(x)) << 16;
    uint32_t bits = 0;
    if (is_nan(x)) {
        bits = 0x7FC00000u | static_cast<uint32_t>((x.significand >> 40) & 0x3FFFFF);
    } else if (is_infinity(x)) {
        bits = 0x7F800000u;
    } else if (!is_zero(x)) {
        bits = static_cast<uint32_t>(narrow_finite(unpack(x), 23, -126, 127));
    }
    return bits_as<float>(sign | bits);
}

double to_double(SoftExtended x) {
    const uint64_t sign = static_cast<uint64_t>(sign_of(x)) << 48;
    uint64_t bits = 0;
    if (is_nan(x)) {
        bits = 0x7FF8000000000000ull | ((x.significand >> 11) & 0x7FFFFFFFFFFFFull);
    } else if (is_infinity(x)) {
        bits = 0x7FF0000000000000ull;
    } else if (!is_zero(x)) {
        bits = narrow_finite(unpack(x), 52, -1022, 1023);
    }
    return bits_as<double>(sign | bits);
}

}  // namespace soft_extended
