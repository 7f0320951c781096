// The x87's 80-bit extended format in software, for hosts whose long
// double is something else (aarch64 and WebAssembly have binary128).
//
// A value is stored exactly as the x87 stores it: a 64-bit significand with
// an explicit integer bit, a 15-bit exponent biased by 16383 and a sign.
// Every operation rounds once, to nearest even on 64 bits, with every
// exception masked: an overflow gives an infinity, an underflow a
// correctly rounded subnormal, an invalid operation the default NaN (sign
// set, significand C000000000000000h). A NaN operand comes out quieted; of
// two NaNs a quiet one wins over a signalling one, then the one with the
// larger significand, then the positive one. Arithmetic makes no unnormal
// encodings (an exponent with no integer bit), and none are taken.
//
// The common case (normal or zero operands, a normal result) is inline and
// works on 64- and 128-bit integers; the viewer runs it hundreds of
// millions of times a picture, so it is written for few instructions and
// few branches that a predictor could miss: which way a value rounds is
// computed, not branched on. Subnormals, infinities, NaNs, results out of
// the normal range and division take the routines in soft_extended.cpp.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "platform/bits_as.h"

struct SoftExtended {
    uint64_t significand;    // the integer bit is bit 63
    uint16_t sign_exponent;  // bit 15 the sign, bits 0-14 the biased exponent

    SoftExtended() = default;
    // Conversions from the host's types are exact, as loading onto the x87
    // is: every float, double and int has an extended value.
    [[gnu::always_inline]] constexpr SoftExtended(float f);
    [[gnu::always_inline]] constexpr SoftExtended(double d);
    constexpr SoftExtended(int i);
    // Rounded once, to nearest even, to the narrower format.
    explicit operator float() const;
    explicit operator double() const;
};

// For the routines that the viewer's inner loops are made of, this type's
// and the viewer's own: inlined always, since as calls they would pass
// their values through memory, and they are too large for the compiler to
// inline on its own.
#define MOS_EXT_INLINE [[gnu::always_inline]] inline

namespace soft_extended {

using Uint128 = unsigned __int128;
using Int128 = __int128;

inline constexpr int BIAS = 16383;
inline constexpr uint32_t MAX_EXPONENT = 0x7FFF;  // infinities and NaNs
inline constexpr uint16_t SIGN = 0x8000;
inline constexpr uint64_t INTEGER_BIT = 1ull << 63;
inline constexpr uint64_t QUIET_BIT = 1ull << 62;
inline constexpr uint64_t HALF = 1ull << 63;  // one half of the last place, in the bits below it

constexpr SoftExtended make(uint16_t sign_exponent, uint64_t significand) {
    SoftExtended x;
    x.significand = significand;
    x.sign_exponent = sign_exponent;
    return x;
}

inline constexpr SoftExtended DEFAULT_NAN = make(0xFFFF, 0xC000000000000000ull);

constexpr uint32_t exponent_of(SoftExtended x) { return x.sign_exponent & MAX_EXPONENT; }
constexpr uint16_t sign_of(SoftExtended x) { return static_cast<uint16_t>(x.sign_exponent & SIGN); }
constexpr uint16_t with_exponent(uint16_t sign, int32_t exponent) {
    return static_cast<uint16_t>(sign | static_cast<uint32_t>(exponent));
}

// Both exponents 1 to 7FFEh, each tested on its own. (Or-ing the two
// first would send ordinary pairs, a value in [4, 8) with one in [1, 4)
// among them, the longer way.)
constexpr bool both_normal(uint32_t ea, uint32_t eb) {
    return static_cast<int>(ea - 1 < MAX_EXPONENT - 1) & static_cast<int>(eb - 1 < MAX_EXPONENT - 1);
}
constexpr bool is_zero(SoftExtended x) { return (x.sign_exponent & MAX_EXPONENT) == 0 && x.significand == 0; }
constexpr bool is_normal(SoftExtended x) { return exponent_of(x) - 1 < MAX_EXPONENT - 1; }

// A finite nonzero value as significand * 2^(exponent - BIAS - 63), the
// integer bit set: the operands of the arithmetic's common case. A
// subnormal made normal has an exponent below 1.
struct Unpacked {
    uint16_t sign;
    int32_t exponent;
    uint64_t significand;
};

// For a normal value, which is its own unpacking.
constexpr Unpacked unpack_normal(SoftExtended x) {
    return Unpacked{sign_of(x), static_cast<int32_t>(exponent_of(x)), x.significand};
}

// The rare cases, out of line.
SoftExtended add_special(SoftExtended a, SoftExtended b);
SoftExtended subtract_special(SoftExtended a, SoftExtended b);
SoftExtended add_far(Unpacked a, Unpacked b);
SoftExtended add_cancelled(uint16_t sign, int32_t exponent, uint64_t low);
SoftExtended multiply_special(SoftExtended a, SoftExtended b);
SoftExtended square_root_special(SoftExtended a);
SoftExtended divide(SoftExtended a, SoftExtended b);
SoftExtended remainder_one_special(SoftExtended t);
SoftExtended round_pack_out_of_range(uint16_t sign, int32_t exponent, uint64_t high, uint64_t low);
float to_float_special(SoftExtended x);
double to_double(SoftExtended x);

// 1 when a value rounds up to nearest even, else 0: `below` holds what lies
// below its last kept bit, one half at its top bit, and `last` is that bit.
// Up when below is past one half, or at it with the last bit odd: exactly
// when adding 2^63 - 1 + last to below carries.
MOS_EXT_INLINE uint64_t rounds_up(uint64_t below, uint64_t last) {
    uint64_t ignored;
    return static_cast<uint64_t>(__builtin_add_overflow(below, HALF - 1 + (last & 1), &ignored));
}

// The value (high + low / 2^64) * 2^(exponent - BIAS - 63), high with bit 63
// set, rounded to nearest even on 64 bits.
MOS_EXT_INLINE SoftExtended round_pack(uint16_t sign, int32_t exponent, uint64_t high, uint64_t low) {
    if (static_cast<uint32_t>(exponent - 1) < MAX_EXPONENT - 1) [[likely]] {
        high += rounds_up(low, high);
        if (high == 0) [[unlikely]] {  // carried out of the top: the next power of two
            ++exponent;
            high = INTEGER_BIT;
            if (exponent == static_cast<int32_t>(MAX_EXPONENT)) return make(with_exponent(sign, exponent), INTEGER_BIT);
        }
        return make(with_exponent(sign, exponent), high);
    }
    return round_pack_out_of_range(sign, exponent, high, low);
}

// a + b for significands with the integer bit set and exponents of any size
// (below 1 for subnormals made normal): the sum, rounded once. The branches
// follow the signs and sizes of the operands, which in a picture change
// slowly from one evaluation to the next.
MOS_EXT_INLINE SoftExtended add_normal(Unpacked a, Unpacked b) {
    // The larger magnitude first; its sign is the sum's unless they cancel.
    if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) std::swap(a, b);
    const uint32_t gap = static_cast<uint32_t>(a.exponent - b.exponent);
    if (gap > 63) [[unlikely]] return add_far(a, b);
    // b aligned under a as two words, high and low: nothing is shifted out.
    const uint64_t small_high = b.significand >> gap;
    const uint64_t small_low = (b.significand << (63 - gap)) << 1;
    if (a.sign == b.sign) {
        uint64_t high;
        if (__builtin_add_overflow(a.significand, small_high, &high)) {
            // Carried out of the top: one place down, the bit shifted out of
            // the low word kept as a sticky bit (63 below the rounding point).
            const uint64_t low = (high << 63) | (small_low >> 1) | (small_low & 1);
            return round_pack(a.sign, a.exponent + 1, (high >> 1) | INTEGER_BIT, low);
        }
        return round_pack(a.sign, a.exponent, high, small_low);
    }
    uint64_t low = 0 - small_low;
    uint64_t high = a.significand - small_high - (small_low != 0 ? 1 : 0);
    if (high == 0) [[unlikely]] return add_cancelled(a.sign, a.exponent - 1, low);
    const int zeros = std::countl_zero(high);
    high = (high << zeros) | ((low >> 1) >> (63 - zeros));
    low <<= zeros;
    return round_pack(a.sign, a.exponent - zeros, high, low);
}

MOS_EXT_INLINE SoftExtended negate(SoftExtended a) {
    return make(static_cast<uint16_t>(a.sign_exponent ^ SIGN), a.significand);
}

MOS_EXT_INLINE SoftExtended add(SoftExtended a, SoftExtended b) {
    const uint32_t ea = exponent_of(a), eb = exponent_of(b);
    if (both_normal(ea, eb)) [[likely]] return add_normal(unpack_normal(a), unpack_normal(b));
    // x + 0, 0 + x and 0 + 0, which distances meet all the time; -0 only
    // when both are.
    if (is_zero(b)) {
        if (is_normal(a)) return a;
        if (is_zero(a)) return make(static_cast<uint16_t>(a.sign_exponent & b.sign_exponent), 0);
    }
    if (is_zero(a) && is_normal(b)) return b;
    return add_special(a, b);
}

// Not a + (-b): a NaN b keeps its sign.
MOS_EXT_INLINE SoftExtended subtract(SoftExtended a, SoftExtended b) {
    const uint32_t ea = exponent_of(a), eb = exponent_of(b);
    if (both_normal(ea, eb)) [[likely]] return add_normal(unpack_normal(a), unpack_normal(negate(b)));
    if (is_zero(b)) {
        if (is_normal(a)) return a;
        if (is_zero(a)) return make(static_cast<uint16_t>(a.sign_exponent & ~b.sign_exponent), 0);
    }
    if (is_zero(a) && is_normal(b)) return negate(b);
    return subtract_special(a, b);
}

MOS_EXT_INLINE SoftExtended multiply_normal(Unpacked a, Unpacked b) {
    const Uint128 product = static_cast<Uint128>(a.significand) * b.significand;  // in [2^126, 2^128)
    uint64_t high = static_cast<uint64_t>(product >> 64), low = static_cast<uint64_t>(product);
    const uint64_t up = 1 - (high >> 63);  // one place up unless the top bit is set
    high = (high << up) | ((low >> 63) & up);
    low <<= up;
    const int32_t exponent = a.exponent + b.exponent - BIAS + 1 - static_cast<int32_t>(up);
    return round_pack(static_cast<uint16_t>(a.sign ^ b.sign), exponent, high, low);
}

MOS_EXT_INLINE SoftExtended multiply(SoftExtended a, SoftExtended b) {
    const uint32_t ea = exponent_of(a), eb = exponent_of(b);
    if (both_normal(ea, eb)) [[likely]] return multiply_normal(unpack_normal(a), unpack_normal(b));
    const uint16_t sign = static_cast<uint16_t>((a.sign_exponent ^ b.sign_exponent) & SIGN);
    if ((is_zero(a) || is_zero(b)) && (is_zero(a) || is_normal(a)) && (is_zero(b) || is_normal(b))) return make(sign, 0);
    return multiply_special(a, b);
}

// The square root of m * 2^63 or m * 2^64 (`odd`), m with its integer bit
// set, has 64 bits: n is that operand.
MOS_EXT_INLINE Uint128 root_operand(uint64_t m, bool odd) { return static_cast<Uint128>(m) << (odd ? 64 : 63); }

// floor(sqrt(n)) for n = root_operand(m, odd), or one more or less. A
// double square root of m's top 53 bits is within 2^12 of the answer; one
// Newton step in double on the exact integer remainder brings it within
// one. Near an integer root the step's roundings can fall on either side.
MOS_EXT_INLINE uint64_t estimate_square_root(uint64_t m, bool odd) {
    const Uint128 n = root_operand(m, odd);
    const double n_estimate = static_cast<double>(static_cast<int64_t>(m >> 11)) * (odd ? 0x1p75 : 0x1p74);
    // 1/(2 sqrt n) as sqrt(n) / 2n, the division beside the root rather
    // than after it.
    const double half_inverse_n = 0.5 / n_estimate;
    double root_estimate = __builtin_sqrt(n_estimate);
    const double half_inverse = root_estimate * half_inverse_n;
    // At the top of the significands the double root rounds up to 2^64.
    root_estimate = root_estimate < 0x1.fffffffffffffp63 ? root_estimate : 0x1.fffffffffffffp63;
    const uint64_t root = static_cast<uint64_t>(static_cast<int64_t>(root_estimate - 0x1p63)) + (1ull << 63);
    // |n - root^2| < 2^78: shifted by 15 it fits an int64 and keeps 63 bits.
    const Int128 error = static_cast<Int128>(n - static_cast<Uint128>(root) * root);
    const double step = static_cast<double>(static_cast<int64_t>(error >> 15)) * 0x1p15 * half_inverse;
    // Truncating a step made positive floors it; the result stays below 2^64.
    constexpr int64_t BELOW = 8192;
    const Uint128 stepped =
        static_cast<Uint128>(root - BELOW) + static_cast<uint64_t>(static_cast<int64_t>(step + BELOW));
    return stepped > ~0ull ? ~0ull : static_cast<uint64_t>(stepped);
}

// floor(sqrt(n)) from an estimate q within one of it, and n minus its
// square, by an exact test each way.
MOS_EXT_INLINE uint64_t settle_square_root(Uint128 n, uint64_t q, Uint128* remainder) {
    Int128 rest = static_cast<Int128>(n - static_cast<Uint128>(q) * q);
    if (rest < 0) [[unlikely]] {
        --q;
        rest += 2 * static_cast<Int128>(q) + 1;
    } else if (rest > 2 * static_cast<Int128>(q)) [[unlikely]] {
        rest -= 2 * static_cast<Int128>(q) + 1;
        ++q;
    }
    *remainder = static_cast<Uint128>(rest);
    return q;
}

// What lies below the last bit of a 64-bit root, for round_pack: sqrt(n)
// is never halfway between integers, and lies above root + 1/2 exactly
// when the remainder exceeds root (n > root^2 + root + 1/4, in integers).
MOS_EXT_INLINE uint64_t bits_below_root(uint64_t root, Uint128 remainder) {
    return remainder > root ? HALF + 1 : static_cast<uint64_t>(remainder != 0);
}

// The root of m * 2^(e - 63), m with its integer bit set.
MOS_EXT_INLINE SoftExtended square_root_normal(int32_t e, uint64_t m) {
    const bool odd = (e & 1) != 0;  // the root's exponent stays whole
    Uint128 remainder;
    const uint64_t root = settle_square_root(root_operand(m, odd), estimate_square_root(m, odd), &remainder);
    return round_pack(0, (odd ? (e - 1) / 2 : e / 2) + BIAS, root, bits_below_root(root, remainder));
}

MOS_EXT_INLINE SoftExtended square_root(SoftExtended a) {
    if (a.sign_exponent - 1u < MAX_EXPONENT - 1) [[likely]] {  // positive and normal
        return square_root_normal(static_cast<int32_t>(a.sign_exponent) - BIAS, a.significand);
    }
    if (is_zero(a)) return a;  // the root of -0 is -0
    return square_root_special(a);
}

// A NaN on either side, or both; nothing else.
constexpr bool is_nan(SoftExtended x) {
    return exponent_of(x) == MAX_EXPONENT && (x.significand << 1) != 0;
}

// A key that orders every value but the NaNs as the numbers they are, with
// +0 and -0 equal.
MOS_EXT_INLINE Int128 order_key(SoftExtended x) {
    const Int128 magnitude = static_cast<Int128>((static_cast<Uint128>(exponent_of(x)) << 64) | x.significand);
    return sign_of(x) != 0 ? -magnitude : magnitude;
}

MOS_EXT_INLINE bool less(SoftExtended a, SoftExtended b) {
    return !is_nan(a) && !is_nan(b) && order_key(a) < order_key(b);
}
MOS_EXT_INLINE bool less_equal(SoftExtended a, SoftExtended b) {
    return !is_nan(a) && !is_nan(b) && order_key(a) <= order_key(b);
}
MOS_EXT_INLINE bool equal(SoftExtended a, SoftExtended b) {
    return !is_nan(a) && !is_nan(b) && order_key(a) == order_key(b);
}

// The remainder of t by 1, truncated (t - trunc(t)): exact, with t's sign.
MOS_EXT_INLINE SoftExtended remainder_one(SoftExtended t) {
    const uint32_t et = exponent_of(t);
    if (!is_normal(t)) [[unlikely]] return remainder_one_special(t);
    const int32_t e = static_cast<int32_t>(et) - BIAS;
    if (e < 0) return t;                      // |t| < 1
    if (e >= 63) return make(sign_of(t), 0);  // an integer: its ulp is 1 or more
    const uint64_t fraction = t.significand & ((1ull << (63 - e)) - 1);
    if (fraction == 0) return make(sign_of(t), 0);
    const int shift = std::countl_zero(fraction);
    return make(with_exponent(sign_of(t), e - shift + BIAS), fraction << shift);
}

MOS_EXT_INLINE float to_float(SoftExtended x) {
    const uint32_t sign = static_cast<uint32_t>(sign_of(x)) << 16;
    // A float's normal exponents, 2^-126 to 2^127, biased as extended.
    const uint32_t e = exponent_of(x) - (BIAS - 126);
    if (e >= 254) [[unlikely]] {
        if (is_zero(x)) return bits_as<float>(sign);
        return to_float_special(x);
    }
    // 24 bits kept, 40 rounded away.
    uint64_t kept = x.significand >> 40;
    kept += rounds_up(x.significand << 24, kept);
    // kept is now 2^23 to 2^24; at 2^24 the carry lands in the exponent,
    // which the sum below makes of it (the infinity past the top).
    return bits_as<float>(sign + ((e + 1) << 23) + static_cast<uint32_t>(kept) - 0x800000u);
}

// An IEEE binary value (sign, biased exponent, fraction of fraction_bits)
// widened exactly.
constexpr SoftExtended widen_binary(uint16_t sign, uint32_t exponent, uint64_t fraction, int fraction_bits,
                                    int binary_bias, uint32_t binary_max_exponent) {
    const int shift = 63 - fraction_bits;
    if (exponent - 1 < binary_max_exponent - 1) [[likely]] {
        return make(with_exponent(sign, static_cast<int32_t>(exponent) - binary_bias + BIAS),
                    INTEGER_BIT | (fraction << shift));
    }
    if (exponent == binary_max_exponent) {
        if (fraction == 0) return make(static_cast<uint16_t>(sign | MAX_EXPONENT), INTEGER_BIT);
        return make(static_cast<uint16_t>(sign | MAX_EXPONENT), INTEGER_BIT | QUIET_BIT | (fraction << shift));
    }
    if (fraction == 0) return make(sign, 0);
    // A subnormal: fraction * 2^(1 - binary_bias - fraction_bits).
    const int zeros = std::countl_zero(fraction);
    const int e = 1 - binary_bias - fraction_bits + (63 - zeros);
    return make(with_exponent(sign, e + BIAS), fraction << zeros);
}

}  // namespace soft_extended

// Every operand of the viewer's arithmetic starts as a float, so this is
// the commonest operation of all: a normal float's fraction moves up under
// the integer bit, its exponent is rebiased.
constexpr SoftExtended::SoftExtended(float f) {
    const uint32_t bits = bits_as<uint32_t>(f);
    const uint32_t exponent = (bits >> 23) & 0xFF;
    if (exponent - 1 < 0xFE) [[likely]] {
        significand = (static_cast<uint64_t>(bits) << 40) | soft_extended::INTEGER_BIT;
        sign_exponent = static_cast<uint16_t>(((bits >> 16) & 0x8000) | (exponent + (soft_extended::BIAS - 127)));
        return;
    }
    *this = soft_extended::widen_binary(static_cast<uint16_t>((bits >> 16) & 0x8000), exponent, bits & 0x7FFFFF, 23,
                                        127, 0xFF);
}

constexpr SoftExtended::SoftExtended(double d) {
    const uint64_t bits = bits_as<uint64_t>(d);
    *this = soft_extended::widen_binary(static_cast<uint16_t>((bits >> 48) & 0x8000),
                                        static_cast<uint32_t>((bits >> 52) & 0x7FF), bits & 0xFFFFFFFFFFFFFull, 52,
                                        1023, 0x7FF);
}

constexpr SoftExtended::SoftExtended(int i) {
    if (i == 0) {
        *this = soft_extended::make(0, 0);
        return;
    }
    const uint16_t sign = i < 0 ? soft_extended::SIGN : uint16_t{0};
    const uint64_t magnitude = i < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(i)) : static_cast<uint64_t>(i);
    const int zeros = std::countl_zero(magnitude);
    *this = soft_extended::make(soft_extended::with_exponent(sign, 63 - zeros + soft_extended::BIAS),
                                magnitude << zeros);
}

[[gnu::always_inline]] inline SoftExtended::operator float() const { return soft_extended::to_float(*this); }
inline SoftExtended::operator double() const { return soft_extended::to_double(*this); }

MOS_EXT_INLINE SoftExtended operator+(SoftExtended a, SoftExtended b) { return soft_extended::add(a, b); }
MOS_EXT_INLINE SoftExtended operator-(SoftExtended a, SoftExtended b) { return soft_extended::subtract(a, b); }
MOS_EXT_INLINE SoftExtended operator*(SoftExtended a, SoftExtended b) { return soft_extended::multiply(a, b); }
inline SoftExtended operator/(SoftExtended a, SoftExtended b) { return soft_extended::divide(a, b); }
MOS_EXT_INLINE SoftExtended operator-(SoftExtended a) { return soft_extended::negate(a); }

// Unordered (a NaN on either side): every comparison false but !=.
MOS_EXT_INLINE bool operator<(SoftExtended a, SoftExtended b) { return soft_extended::less(a, b); }
MOS_EXT_INLINE bool operator>(SoftExtended a, SoftExtended b) { return soft_extended::less(b, a); }
MOS_EXT_INLINE bool operator<=(SoftExtended a, SoftExtended b) { return soft_extended::less_equal(a, b); }
MOS_EXT_INLINE bool operator>=(SoftExtended a, SoftExtended b) { return soft_extended::less_equal(b, a); }
MOS_EXT_INLINE bool operator==(SoftExtended a, SoftExtended b) { return soft_extended::equal(a, b); }
MOS_EXT_INLINE bool operator!=(SoftExtended a, SoftExtended b) { return !soft_extended::equal(a, b); }

MOS_EXT_INLINE SoftExtended ext_sqrt(SoftExtended x) { return soft_extended::square_root(x); }
MOS_EXT_INLINE SoftExtended ext_abs(SoftExtended x) {
    return soft_extended::make(static_cast<uint16_t>(x.sign_exponent & ~soft_extended::SIGN), x.significand);
}
inline bool ext_is_nan(SoftExtended x) { return soft_extended::is_nan(x); }
MOS_EXT_INLINE SoftExtended ext_remainder_one(SoftExtended t) { return soft_extended::remainder_one(t); }

