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

// The remainder is truncated, not floored, so it keeps the sign of its
// dividend; by a period of 1 it is exact, and an infinity gives a NaN.
inline long double repeat_component(long double c) {
    long double t = c + REPEAT_OFFSET;
    long double r = __builtin_fmodl(t, REPEAT_PERIOD);
    return r - REPEAT_OFFSET;
}

inline XVec3 repeat_point(XVec3 p) {
    return XVec3{repeat_component(p.x), repeat_component(p.y), repeat_component(p.z)};
}
