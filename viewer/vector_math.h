// The viewer's numeric primitives. Every value is read from a 32-bit float
// and all arithmetic runs in the 80-bit extended format; results stay
// unrounded until a caller stores them, and each expression keeps the
// grouping written here, which decides the last bit of every picture.
#pragma once

#include "format/scene_format.h"

// A vector in extended precision: intermediate, never stored.
struct XVec3 {
    long double x, y, z;
};

inline constexpr long double REPEAT_OFFSET = 0.5L;
inline constexpr long double REPEAT_PERIOD = 1.0L;

inline XVec3 widen(Vec3 v) { return XVec3{v.x, v.y, v.z}; }

// Rounds each component to a 32-bit float: the one place a vector is stored.
inline Vec3 store(XVec3 v) {
    return Vec3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

inline XVec3 vec_add(XVec3 a, XVec3 b) { return XVec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

inline XVec3 vec_scale(XVec3 v, long double s) { return XVec3{v.x * s, v.y * s, v.z * s}; }

inline long double vec_length(XVec3 v) {
    return __builtin_sqrtl((v.x * v.x + v.y * v.y) + v.z * v.z);
}

// No guard against a zero length: the zero vector gives three NaNs.
inline XVec3 vec_normalize(XVec3 v) {
    long double length = vec_length(v);
    return XVec3{v.x / length, v.y / length, v.z / length};
}

// The right-handed cross product a x b; the operand order matters.
inline XVec3 vec_cross(Vec3 a, Vec3 b) {
    XVec3 p = widen(a), q = widen(b);
    return XVec3{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}

inline XVec3 vec_abs(XVec3 v) { return XVec3{__builtin_fabsl(v.x), __builtin_fabsl(v.y), __builtin_fabsl(v.z)}; }

// One comparison a < b decides: equal values give a from scalar_max and b
// from scalar_min; a NaN gives scalar_max's first and scalar_min's second.
inline long double scalar_max(long double a, long double b) { return a < b ? b : a; }
inline long double scalar_min(long double a, long double b) { return a < b ? a : b; }

inline long double sphere_distance(XVec3 p, Vec3 centre, float radius) {
    long double dz = p.z - centre.z;
    long double dy = p.y - centre.y;
    long double dx = p.x - centre.x;
    long double s = (dz * dz + dy * dy) + dx * dx;
    return __builtin_sqrtl(s) - radius;
}

// d is the offset from the box's centre, h its half extents.
inline long double box_distance(XVec3 d, Vec3 h) {
    XVec3 a = vec_abs(d);
    XVec3 q{a.x - h.x, a.y - h.y, a.z - h.z};
    long double m = scalar_max(q.x, scalar_max(q.y, q.z));
    long double inside = scalar_min(0.0L, m);
    XVec3 o{scalar_max(0.0L, q.x), scalar_max(0.0L, q.y), scalar_max(0.0L, q.z)};
    return vec_length(o) + inside;
}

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
inline long double remainder_of_one(long double t) {
    const long double a = __builtin_fabsl(t);
    if (__builtin_expect(a < 0x1p63L, 1)) {
        const long double y = (a + 0x1p63L) - 0x1p63L;
        const long double n = y > a ? y - 1.0L : y;
        return __builtin_copysignl(a - n, t);
    }
    return __builtin_fmodl(t, REPEAT_PERIOD);
}

// The remainder is truncated, not floored, so it keeps the sign of its
// dividend; by a period of 1 it is exact, and an infinity gives a NaN.
inline long double repeat_component(long double c) {
    long double t = c + REPEAT_OFFSET;
    long double r = remainder_of_one(t);
    return r - REPEAT_OFFSET;
}

inline XVec3 repeat_point(XVec3 p) {
    return XVec3{repeat_component(p.x), repeat_component(p.y), repeat_component(p.z)};
}
