// The viewer's numeric primitives. Every value is read from a 32-bit float
// and all arithmetic runs in the 80-bit extended format (Extended); results stay
// unrounded until a caller stores them, and each expression keeps the
// grouping written here, which decides the last bit of every picture.
#pragma once

#include "format/scene_format.h"
#include "platform/extended.h"

// A vector in extended precision: intermediate, never stored.
struct XVec3 {
    Extended x, y, z;
};

inline constexpr Extended EXT_ZERO{0.0};
inline constexpr Extended REPEAT_OFFSET{0.5};  // the period is 1: ext_remainder_one

MOS_EXT_INLINE XVec3 widen(Vec3 v) { return XVec3{v.x, v.y, v.z}; }

// Rounds each component to a 32-bit float: the one place a vector is stored.
MOS_EXT_INLINE Vec3 store(XVec3 v) {
    return Vec3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

MOS_EXT_INLINE XVec3 vec_add(XVec3 a, XVec3 b) { return XVec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

MOS_EXT_INLINE XVec3 vec_scale(XVec3 v, Extended s) { return XVec3{v.x * s, v.y * s, v.z * s}; }

MOS_EXT_INLINE Extended vec_length(XVec3 v) {
    return ext_sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
}

// No guard against a zero length: the zero vector gives three NaNs.
MOS_EXT_INLINE XVec3 vec_normalize(XVec3 v) {
    Extended length = vec_length(v);
    return XVec3{v.x / length, v.y / length, v.z / length};
}

// The right-handed cross product a x b; the operand order matters.
MOS_EXT_INLINE XVec3 vec_cross(Vec3 a, Vec3 b) {
    XVec3 p = widen(a), q = widen(b);
    return XVec3{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}

MOS_EXT_INLINE XVec3 vec_abs(XVec3 v) { return XVec3{ext_abs(v.x), ext_abs(v.y), ext_abs(v.z)}; }

// One comparison a < b decides: equal values give a from scalar_max and b
// from scalar_min; a NaN gives scalar_max's first and scalar_min's second.
MOS_EXT_INLINE Extended scalar_max(Extended a, Extended b) { return a < b ? b : a; }
MOS_EXT_INLINE Extended scalar_min(Extended a, Extended b) { return a < b ? a : b; }

MOS_EXT_INLINE Extended sphere_distance(XVec3 p, Vec3 centre, float radius) {
    Extended dz = p.z - centre.z;
    Extended dy = p.y - centre.y;
    Extended dx = p.x - centre.x;
    Extended s = (dz * dz + dy * dy) + dx * dx;
    return ext_sqrt(s) - radius;
}

// d is the offset from the box's centre, h its half extents.
MOS_EXT_INLINE Extended box_distance(XVec3 d, Vec3 h) {
    XVec3 a = vec_abs(d);
    XVec3 q{a.x - h.x, a.y - h.y, a.z - h.z};
    Extended m = scalar_max(q.x, scalar_max(q.y, q.z));
    Extended inside = scalar_min(EXT_ZERO, m);
    XVec3 o{scalar_max(EXT_ZERO, q.x), scalar_max(EXT_ZERO, q.y), scalar_max(EXT_ZERO, q.z)};
    return vec_length(o) + inside;
}

// The remainder is truncated, not floored, so it keeps the sign of its
// dividend; by a period of 1 it is exact, and an infinity gives a NaN.
MOS_EXT_INLINE Extended repeat_component(Extended c) {
    Extended t = c + REPEAT_OFFSET;
    Extended r = ext_remainder_one(t);
    return r - REPEAT_OFFSET;
}

MOS_EXT_INLINE XVec3 repeat_point(XVec3 p) {
    return XVec3{repeat_component(p.x), repeat_component(p.y), repeat_component(p.z)};
}
