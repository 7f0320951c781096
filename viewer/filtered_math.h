// The viewer's hot expressions computed in double, each giving the very
// float that its extended computation in vector_math.h stores, bit for bit,
// or falling back to that computation where it cannot be sure.
//
// Every one of them takes floats and gives a float: a solid's distance, a
// repeated point, the marcher's total and advance, a camera ray. Computed
// in double, a result D lies within a bound of the exact real value R, and
// so does the extended result X, within a far smaller one. Rounding to
// float is monotonic: where every real within both bounds of D rounds to
// one float, that float is float(X). Where none does (D near a point
// halfway between two floats, a NaN, an infinity, a zero, the top of the
// float range), the extended computation decides, as it always did; where
// an expression is exact in double, no bound is needed at all.
//
// Each bound is derived beside its code, in units u = 2^-53 (one rounding
// of a double) and w = 2^-64 (one of the extended format), first order
// terms counted exactly and the rest covered by the slack of BOTH_UNITS.
// The arguments need IEEE double arithmetic rounding every operation to
// nearest, with nothing contracted into a fused multiply-add
// (-ffp-contract=off, which the build sets for every file) and nothing kept
// wider than double: SSE2 on x86-64, aarch64 and WebAssembly. Where double
// is evaluated wider (FLT_EVAL_METHOD other than 0: the x87 of 32-bit x86)
// nothing here is used.
//
// The double arithmetic never overflows or underflows on float operands:
// differences, products and squares of floats lie between 2^-298 and 2^258
// when they are not 0, so the relative bounds hold with no absolute term.
#pragma once

#include <cfloat>
#include <cstdint>

#include "platform/bits_as.h"
#include "viewer/camera.h"
#include "viewer/vector_math.h"

#if FLT_EVAL_METHOD == 0
#define MOS_FILTERS_POSSIBLE 1
#else
#define MOS_FILTERS_POSSIBLE 0
#endif

// The strength of every test the filters make before they take a double's
// float. The viewer uses FULL_STRENGTH; the tests weaken one test at a time
// and show that the floats then differ from the extended computation's.
struct FilterStrength {
    double bound = 1.0;             // factor on every error bound
    bool halfway_test = true;       // a double within its bound of a float's halfway point is refused
    bool nan_refused = true;        // NaN results are refused
    int repeat_window = 0;          // binades added to each side of the repetition's exact window
};
inline constexpr FilterStrength FULL_STRENGTH{};

namespace filtered {

// u + w, the first-order error of one operation in double added to that of
// the same operation in the extended format, with a slack of 2^-40 that
// covers every second-order term below (each under 100 u^2 relative to the
// bound) and the roundings of the bound's own few operations (under 10 u).
inline constexpr double BOTH_UNITS = (0x1p-53 + 0x1p-64) * (1.0 + 0x1p-40);

// The float every real within `error` of `value` rounds to, if there is
// one. value's place between two floats is in its low 29 bits, in units of
// its own last place (u(value) = 2^(e - 52) in binade e): the float below
// at 0, the one above at 2^29, the point halfway between them, where the
// rounding changes, at 2^28. The next such point below lies 2^28 lower, or
// 2^27 at the bottom of a binade, where the floats' spacing halves. So when
// error is less than value's distance from 2^28, and less than 2^27 units,
// every real within it rounds as value does. Both sides of the test are
// exact but the product error * 2^(52 - e), whose rounding the bounds'
// slack covers. Refused: NaNs and infinities (a NaN's bits are the
// extended arithmetic's to choose), 0 and magnitudes outside [2^-126,
// 2^127), whose floats are not normal or are near infinity.
//
// With error 0 only a value exactly halfway between two floats is refused.
// That is enough where value and the extended result are each the one
// rounding of the same real: a double that is no halfway point lies a
// whole unit of its last place or more from every one, and the real and
// the extended result both lie within half a unit of it.
template <FilterStrength S>
MOS_EXT_INLINE bool settle(double value, double error, float* out) {
    const uint64_t bits = bits_as<uint64_t>(value);
    const uint64_t exponent = (bits >> 52) & 0x7FF;
    if constexpr (!S.nan_refused) {
        if (value != value) {
            *out = static_cast<float>(value);
            return true;
        }
    }
    if (exponent - (1023 - 126) >= 253) return false;
    if constexpr (S.halfway_test) {
        if (error == 0) {
            // In a few integer steps: a bound of 0 where the caller passes one.
            if ((bits & 0x1FFFFFFF) == 0x10000000) return false;
        } else {
            const double place = static_cast<double>(static_cast<int64_t>(bits & 0x1FFFFFFF) - 0x10000000);
            const double distance = __builtin_fabs(place);
            const double per_unit = bits_as<double>((2 * 1023 + 52 - exponent) << 52);  // 2^(52 - e)
            const double units = error * S.bound * per_unit;
            // min(distance, 2^27) > units, as two tests: a choice of the two
            // would be a branch taken at random in WebAssembly under node.
            if (!(distance > units) || !(0x1p27 > units)) return false;
        }
    }
    *out = static_cast<float>(value);
    return true;
}

// Whether a - b rounded to `difference` lost nothing: Knuth's two-sum,
// whose error term is exact for any doubles (and NaN when one is not
// finite).
MOS_EXT_INLINE bool exact_difference(double a, double b, double difference) {
    const double b_part = a - difference;
    const double a_part = difference + b_part;
    return (a - a_part) - (b - b_part) == 0;
}

// scalar_max and scalar_min in double: the same one comparison, so a NaN
// goes where it goes in the extended computation.
MOS_EXT_INLINE double max_of(double a, double b) { return a < b ? b : a; }
MOS_EXT_INLINE double min_of(double a, double b) { return a < b ? a : b; }

// The extended computations out of line (filtered_math.cpp), where a
// filter falls back to them: rare, and too large to copy into every caller.
[[gnu::cold]] float fallback_sphere(Vec3 p, Vec3 centre, float radius);
[[gnu::cold]] float fallback_box(Vec3 p, Vec3 centre, Vec3 half_size);
[[gnu::cold]] float fallback_repeat(float c);
[[gnu::cold]] Vec3 fallback_advance(Vec3 point, Vec3 direction, float distance);
[[gnu::cold]] Vec3 fallback_ray(const Camera* camera, float pixel_x, float pixel_y);

inline constexpr double HALF = 0.5;

} // namespace filtered

// The extended computations themselves, as the viewer stores them: what
// each filter below must give and falls back to.
MOS_EXT_INLINE float plain_sphere_distance(Vec3 p, Vec3 centre, float radius) {
    return static_cast<float>(sphere_distance(widen(p), centre, radius));
}

MOS_EXT_INLINE float plain_box_distance(Vec3 p, Vec3 centre, Vec3 half_size) {
    const XVec3 q = widen(p);
    return static_cast<float>(box_distance(XVec3{q.x - centre.x, q.y - centre.y, q.z - centre.z}, half_size));
}

MOS_EXT_INLINE float plain_repeat_component(float c) { return static_cast<float>(repeat_component(c)); }

MOS_EXT_INLINE Vec3 plain_repeat_point(Vec3 p) { return store(repeat_point(widen(p))); }

// The marcher's step along the ray.
MOS_EXT_INLINE Vec3 plain_advance(Vec3 point, Vec3 direction, float distance) {
    return store(vec_add(widen(point), vec_scale(widen(direction), distance)));
}

// The unit ray through image-plane point (pixel_x, pixel_y).
MOS_EXT_INLINE Vec3 plain_camera_ray(const Camera* camera, float pixel_x, float pixel_y) {
    const XVec3 across = vec_add(vec_scale(widen(camera->right), pixel_x), vec_scale(widen(camera->up), pixel_y));
    return store(vec_normalize(vec_add(across, vec_scale(widen(camera->direction), FOCAL_LENGTH))));
}

// sphere_distance(p, centre, radius) stored.
//
// D: dz, dy, dx rounded (u each, often exact), the squares (u), two sums of
// terms that are not negative (u each): s = (1 + t) S with |t| <= 5u, the z
// and y terms having passed five roundings. The root rounded: within
// (5u/2 + u) sqrt(S) = 3.5u sqrt(S) of sqrt(S). The difference with the
// radius rounded: u |D| more. X: the same with w. Bound:
// (3.5 sqrt(S) + |D|)(u + w), sqrt(S) taken as the computed root.
template <FilterStrength S = FULL_STRENGTH>
MOS_EXT_INLINE bool filter_sphere_distance(Vec3 p, Vec3 centre, float radius, float* out) {
    const double dz = static_cast<double>(p.z) - centre.z;
    const double dy = static_cast<double>(p.y) - centre.y;
    const double dx = static_cast<double>(p.x) - centre.x;
    const double root = __builtin_sqrt((dz * dz + dy * dy) + dx * dx);
    const double distance = root - radius;
    return filtered::settle<S>(distance, (3.5 * root + __builtin_fabs(distance)) * filtered::BOTH_UNITS, out);
}

template <FilterStrength S = FULL_STRENGTH>
MOS_EXT_INLINE float filtered_sphere_distance(Vec3 p, Vec3 centre, float radius) {
    float out;
    if (filter_sphere_distance<S>(p, centre, radius, &out)) [[likely]] return out;
    return filtered::fallback_sphere(p, centre, radius);
}

namespace filtered {

// The box's steps in double, in the extended computation's order.
struct BoxParts {
    double d[3], q[3], o[3];
    double length, distance;
};

MOS_EXT_INLINE BoxParts box_parts(Vec3 p, Vec3 centre, Vec3 half_size) {
    BoxParts b;
    b.d[0] = static_cast<double>(p.x) - centre.x;
    b.d[1] = static_cast<double>(p.y) - centre.y;
    b.d[2] = static_cast<double>(p.z) - centre.z;
    b.q[0] = __builtin_fabs(b.d[0]) - half_size.x;
    b.q[1] = __builtin_fabs(b.d[1]) - half_size.y;
    b.q[2] = __builtin_fabs(b.d[2]) - half_size.z;
    const double inside = min_of(0.0, max_of(b.q[0], max_of(b.q[1], b.q[2])));
    for (int k = 0; k < 3; ++k) b.o[k] = max_of(0.0, b.q[k]);
    b.length = __builtin_sqrt((b.o[0] * b.o[0] + b.o[1] * b.o[1]) + b.o[2] * b.o[2]);
    b.distance = b.length + inside;
    return b;
}

// The box's exact tier, where the bound refuses: where every offset and
// every q_k is exact in double (and so in the extended format), one
// component outside or none is the distance itself, and more have the
// length's bound alone. Called out of line, from the operands where they
// lie (a call with the values would make every caller keep them in memory,
// which costs most in WebAssembly).
template <FilterStrength S>
MOS_EXT_INLINE bool decide_box_exactly(Vec3 p, Vec3 centre, Vec3 half_size, float* out) {
    const BoxParts b = box_parts(p, centre, half_size);
    const float at[3] = {p.x, p.y, p.z}, from[3] = {centre.x, centre.y, centre.z},
                half[3] = {half_size.x, half_size.y, half_size.z};
    for (int k = 0; k < 3; ++k)
        if (!exact_difference(at[k], from[k], b.d[k]) || !exact_difference(__builtin_fabs(b.d[k]), half[k], b.q[k]))
            return false;
    if ((b.o[0] != 0) + (b.o[1] != 0) + (b.o[2] != 0) <= 1) {
        *out = static_cast<float>(b.distance);
        return true;
    }
    return settle<S>(b.distance, 2.5 * b.length * BOTH_UNITS, out);
}

} // namespace filtered

// box_distance(p - centre, half_size) stored.
//
// The distance is f(q) = |max(q, 0)| + min(0, max(q.x, q.y, q.z)) of
// q = |p - centre| - half_size, and f moves no more than q does: it is the
// distance to a box, 1-Lipschitz, and max and min only choose. So an error
// of e_k in each q_k moves it by at most e_x + e_y + e_z, whichever
// components the comparisons pick, in either arithmetic. One of the two
// terms is always 0 (the length when no q_k is positive, the min when one
// is), so their sum is exact.
//
// D: d_k = p_k - centre_k and q_k = |d_k| - h_k rounded: e_k <= u (|d_k| +
// |q_k|). The length of max(q, 0): three squares and two sums (3u on its
// square), the root (u): within 2.5u of the length of what it is given.
// X: the same with w. Bound: (2.5 length + sum of |d_k| + |q_k|)(u + w).
//
// Most often every d_k and q_k is exact (operands of like size), and the
// bound's sum is only caution. Then the q_k are the extended computation's
// too, and so are the comparisons: with one component outside the length
// is that component (sqrt(x * x rounded) is |x| in binary arithmetic) and
// with none the distance is max(q): one exact value in both, decided with
// no bound even when it lies halfway between two floats; with more the
// bound is the length's alone.
template <FilterStrength S = FULL_STRENGTH>
MOS_EXT_INLINE bool filter_box_distance(Vec3 p, Vec3 centre, Vec3 half_size, float* out) {
    const filtered::BoxParts b = filtered::box_parts(p, centre, half_size);
    const double spread = ((__builtin_fabs(b.d[0]) + __builtin_fabs(b.q[0])) + (__builtin_fabs(b.d[1]) + __builtin_fabs(b.q[1]))) +
                          (__builtin_fabs(b.d[2]) + __builtin_fabs(b.q[2]));
    return filtered::settle<S>(b.distance, (2.5 * b.length + spread) * filtered::BOTH_UNITS, out);
}

template <FilterStrength S = FULL_STRENGTH>
MOS_EXT_INLINE float filtered_box_distance(Vec3 p, Vec3 centre, Vec3 half_size) {
    float out;
    if (filter_box_distance<S>(p, centre, half_size, &out)) [[likely]] return out;
    if (filtered::decide_box_exactly<S>(p, centre, half_size, &out)) return out;
    return filtered::fallback_box(p, centre, half_size);
}

// repeat_component(c) stored, exact in double for c = 0 and for 2^-30 <=
// |c| < 2^52. There t = c + 0.5 fits in 53 bits (it spans from the top of
// c, or 1/2, down to the last bit of c: at most 24 bits for |c| >= 1/2, at
// most 23 - e for |c| of binade e < -1, so 53 at e = -30); |t| < 2^52, so
// its truncation n is exact through int64; t - n is exact (a multiple of
// t's last place below 1), and so is (t - n) - 0.5 = c - n: for |c| < 1/2,
// n = 0 and it is c; otherwise it has c's last place and lies within 1.5.
// The extended computation makes the same exact steps, and c - n is a
// float itself, so the store rounds nothing.
namespace filtered {

// Whether c is 0 or 2^-30 <= |c| < 2^52 (with S.repeat_window binades more
// on each side).
template <FilterStrength S = FULL_STRENGTH>
MOS_EXT_INLINE bool in_repeat_window(float c) {
    const uint32_t bits = bits_as<uint32_t>(c);
    const uint32_t binade = ((bits >> 23) & 0xFF) - (127 - 30 - S.repeat_window);  // 0 for |c| in [2^-30, 2^-29)
    return binade < static_cast<uint32_t>(82 + 2 * S.repeat_window) || (bits << 1) == 0;
}

} // namespace filtered

template <FilterStrength S = FULL_STRENGTH>
MOS_EXT_INLINE float filtered_repeat_component(float c) {
    if (filtered::in_repeat_window<S>(c)) [[likely]] {
        const double t = static_cast<double>(c) + filtered::HALF;
        const double n = static_cast<double>(static_cast<int64_t>(t));
        return static_cast<float>((t - n) - filtered::HALF);
    }
    return filtered::fallback_repeat(c);
}

template <FilterStrength S = FULL_STRENGTH>
MOS_EXT_INLINE Vec3 filtered_repeat_point(Vec3 p) {
    return Vec3{filtered_repeat_component<S>(p.x), filtered_repeat_component<S>(p.y), filtered_repeat_component<S>(p.z)};
}

// The marcher's far test: march_total + d, exact in double as in the
// extended format, which the marcher compares unrounded. The marcher only
// gets here with a total in [0, 12] (the total starts at 0 and is stored
// only from sums of 12 or less) and d >= HIT_EPSILON > 2^-18 or NaN: a d
// up to 12 and a total of 12 or less have exponents within 22 of each
// other, and the sum fits in 48 bits; a d above 12 gives a sum above 12
// however it rounds, which ends the ray whatever the total becomes.
MOS_EXT_INLINE double far_sum(float total, float d) { return static_cast<double>(total) + d; }

// plain_advance in double. direction_k * distance is exact (two floats:
// 48 bits), in double as in the extended format, and each sum with point_k
// is one rounding of the same real in each: the halfway test alone decides
// (settle with error 0).
template <FilterStrength S = FULL_STRENGTH>
MOS_EXT_INLINE Vec3 filtered_advance(Vec3 point, Vec3 direction, float distance) {
    const double d = distance;
    Vec3 out;
    if (filtered::settle<S>(point.x + direction.x * d, 0, &out.x) && filtered::settle<S>(point.y + direction.y * d, 0, &out.y) &&
        filtered::settle<S>(point.z + direction.z * d, 0, &out.z)) [[likely]] {
        return out;
    }
    return filtered::fallback_advance(point, direction, distance);
}

// plain_camera_ray in double.
//
// v_k = (pixel_x right_k + pixel_y up_k) + focal direction_k: the three
// products are exact (floats, and a power of two), the two sums rounded:
// v_k lies within e_k = u (|t_k| + |v_k|) of the real V_k, t_k being the
// first sum (to first order; the rest is slack). The normalisation moves
// with v by its derivative, (I - r r^T) / |v|: component k by at most
// (e_k + |r_k| sum_j |r_j| e_j) / |v|, plus a second-order term under
// 2 (sum_j e_j / |v|)^2, which matters only where r_k is 0 or nearly, and
// which the bound adds as it is. Computing the length (three squares, two
// sums, a root: 2.5u) and dividing (u): 3.5u |r_k| more. X: the same
// with w.
template <FilterStrength S = FULL_STRENGTH>
MOS_EXT_INLINE Vec3 filtered_camera_ray(const Camera* camera, float pixel_x, float pixel_y) {
    const double px = pixel_x, py = pixel_y, focal = FOCAL_LENGTH;
    const Vec3 right = camera->right, up = camera->up, direction = camera->direction;
    const double tx = px * right.x + py * up.x;
    const double ty = px * right.y + py * up.y;
    const double tz = px * right.z + py * up.z;
    const double vx = tx + focal * direction.x, vy = ty + focal * direction.y, vz = tz + focal * direction.z;
    const double length = __builtin_sqrt((vx * vx + vy * vy) + vz * vz);
    const double rx = vx / length, ry = vy / length, rz = vz / length;
    // Each e_k over the length, in units of u + w.
    const double ex = (__builtin_fabs(tx) + __builtin_fabs(vx)) / length;
    const double ey = (__builtin_fabs(ty) + __builtin_fabs(vy)) / length;
    const double ez = (__builtin_fabs(tz) + __builtin_fabs(vz)) / length;
    const double along = (__builtin_fabs(rx) * ex + __builtin_fabs(ry) * ey) + __builtin_fabs(rz) * ez;
    const double moved = ((ex + ey) + ez) * filtered::BOTH_UNITS;
    const double second = 2 * moved * moved;
    Vec3 out;
    if (filtered::settle<S>(rx, (ex + __builtin_fabs(rx) * (along + 3.5)) * filtered::BOTH_UNITS + second, &out.x) &&
        filtered::settle<S>(ry, (ey + __builtin_fabs(ry) * (along + 3.5)) * filtered::BOTH_UNITS + second, &out.y) &&
        filtered::settle<S>(rz, (ez + __builtin_fabs(rz) * (along + 3.5)) * filtered::BOTH_UNITS + second, &out.z))
        [[likely]] {
        return out;
    }
    return filtered::fallback_ray(camera, pixel_x, pixel_y);
}

// The viewer's arithmetic, for the interpreter, the marcher and the camera:
// the filters wherever double arithmetic allows them, or with
// MOS_FILTERED=0 the extended computations alone. The floats are the same
// either way; only the time differs. The filters pay most where the
// extended format is our software type, and on x86-64 they beat the x87
// itself by 10 to 30 % (mosview_bench, with and without them).
#ifndef MOS_FILTERED
#define MOS_FILTERED MOS_FILTERS_POSSIBLE
#endif
#if MOS_FILTERED && !MOS_FILTERS_POSSIBLE
#error "the filters need double arithmetic evaluated in double (FLT_EVAL_METHOD 0)"
#endif

MOS_EXT_INLINE float stored_sphere_distance(Vec3 p, Vec3 centre, float radius) {
    if constexpr (MOS_FILTERED) return filtered_sphere_distance(p, centre, radius);
    return plain_sphere_distance(p, centre, radius);
}

MOS_EXT_INLINE float stored_box_distance(Vec3 p, Vec3 centre, Vec3 half_size) {
    if constexpr (MOS_FILTERED) return filtered_box_distance(p, centre, half_size);
    return plain_box_distance(p, centre, half_size);
}

MOS_EXT_INLINE Vec3 stored_repeat_point(Vec3 p) {
    if constexpr (MOS_FILTERED) return filtered_repeat_point(p);
    return plain_repeat_point(p);
}

MOS_EXT_INLINE Vec3 stored_advance(Vec3 point, Vec3 direction, float distance) {
    if constexpr (MOS_FILTERED) return filtered_advance(point, direction, distance);
    return plain_advance(point, direction, distance);
}

MOS_EXT_INLINE Vec3 stored_camera_ray(const Camera* camera, float pixel_x, float pixel_y) {
    if constexpr (MOS_FILTERED) return filtered_camera_ray(camera, pixel_x, pixel_y);
    return plain_camera_ray(camera, pixel_x, pixel_y);
}
