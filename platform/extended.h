// The viewer's extended arithmetic: the x87's 80-bit format (1 sign bit,
// 15-bit exponent, 64-bit significand with its integer bit), rounded to
// nearest even on 64 bits, every exception masked.
//
// The viewer names only `Extended` and the ext_ routines below. Where the
// host's long double is that format (x86 with GCC or Clang) it is the
// hardware, set up by fpu_init; elsewhere, or when MOS_SOFT_EXTENDED is
// set, it is our software type, which gives the same bits.
#pragma once

// The software type is built wherever the compiler has 128-bit integers,
// which it is made of, for the checks against the x87; with it comes
// MOS_EXT_INLINE, which the vector routines are declared with. A 32-bit
// x86 host has none (GCC gives them to 64-bit targets only): it draws on
// its x87 alone.
#if defined(__SIZEOF_INT128__)
#define MOS_HAS_SOFT_EXTENDED 1
#include "platform/soft_extended.h"
#else
#define MOS_HAS_SOFT_EXTENDED 0
#define MOS_EXT_INLINE [[gnu::always_inline]] inline
#endif

#if defined(__x86_64__) || defined(__i386__)
#if __LDBL_MANT_DIG__ == 64
#define MOS_HOST_HAS_X87 1
#endif
#endif
#ifndef MOS_HOST_HAS_X87
#define MOS_HOST_HAS_X87 0
#endif

#ifndef MOS_SOFT_EXTENDED
#define MOS_SOFT_EXTENDED (!MOS_HOST_HAS_X87)
#endif
#if !MOS_SOFT_EXTENDED && !MOS_HOST_HAS_X87
#error "this host has no x87 long double: build with MOS_SOFT_EXTENDED"
#endif
#if MOS_SOFT_EXTENDED && !MOS_HAS_SOFT_EXTENDED
#error "the software extended type needs 128-bit integers, which this compiler has not"
#endif

#if MOS_HOST_HAS_X87
// The x87 unit itself, in the precision and rounding that fpu_init sets.
inline long double ext_sqrt(long double x) { return __builtin_sqrtl(x); }
inline long double ext_abs(long double x) { return __builtin_fabsl(x); }
inline bool ext_is_nan(long double x) { return x != x; }

// fmodl(t, 1.0L), bit for bit, without the library call for the common
// case. With a = |t| < 2^63:
// - a + 2^63 lies in [2^63, 2^64], where the 64-bit significand steps by 1,
//   so the sum rounds (to nearest) to 2^63 + an integer y within 1/2 of a,
//   and subtracting 2^63 gives y exactly. y <= 2^63, so y - 1 is exact too.
// - n = (y > a ? y - 1 : y) is then the integer with n <= a < n + 1, that is
//   trunc(a).
// - a - n is exact: for a < 1, n = 0; otherwise ulp(a) <= 1/2 divides the
//   integer n, and a - n is a multiple of ulp(a) below 1.
// - fmod(t, 1) is t - trunc(t) exactly, with the sign of t even when it is
//   zero; that is a - n with t's sign, which copysign gives for t = -0 and
//   for negative integers (-0) as well.
// Everything else (|t| >= 2^63, an infinity, a NaN: the comparison fails)
// goes to fmodl itself. The rounding needs the 64-bit precision and
// round-to-nearest that fpu_init sets.
inline long double ext_remainder_one(long double t) {
    const long double a = __builtin_fabsl(t);
    if (__builtin_expect(a < 0x1p63L, 1)) {
        const long double y = (a + 0x1p63L) - 0x1p63L;
        const long double n = y > a ? y - 1.0L : y;
        return __builtin_copysignl(a - n, t);
    }
    return __builtin_fmodl(t, 1.0L);
}
#endif

#if MOS_SOFT_EXTENDED
using Extended = SoftExtended;
inline constexpr const char* EXTENDED_ARITHMETIC = "software";
#else
using Extended = long double;
inline constexpr const char* EXTENDED_ARITHMETIC = "x87";
#endif
