#include "decompiler/camera_aim.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "compiler/compile_scene.h"
#include "compiler/numbers.h"
#include "decompiler/number_text.h"
#include "platform/bits_as.h"

namespace {

uint32_t bits(float f) { return bits_as<uint32_t>(f); }

bool same_bits(Vec3 a, Vec3 b) {
    return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z);
}

float component(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float& component(Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

bool is_finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What the search looks for: the header's direction from one of the two
// keys, given the camera position.
struct Goal {
    Vec3 position;
    Vec3 direction;
    bool gives(CameraAim::Kind kind, Vec3 value) const {
        return same_bits(camera_direction(value, kind == CameraAim::target, position), direction);
    }
};

struct Candidate {
    CameraAim::Kind kind = CameraAim::none;
    Vec3 value{};
    int digits = 0;
    size_t length = 0;  // of the value's text
};

// One digit a number, each one character: "(0, 0, 0)".
bool unbeatable(const Candidate& c) { return c.digits == 3 && c.length == 9; }

// Fewer digits; on a tie a target, as people aim at a point; then the shorter text.
bool simpler(const Candidate& a, const Candidate& b) {
    if (a.digits != b.digits) return a.digits < b.digits;
    if (a.kind != b.kind) return a.kind == CameraAim::target;
    return a.length < b.length;
}

// How many digits a number's text has, leading zeros left out ("0.05" has
// one, "10" two, "0" one): the measure of a setting's simplicity.
int digit_count(const std::string& text) {
    int digits = 0;
    bool leading = true;
    for (char c : text) {
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        ++digits;
    }
    return digits == 0 ? 1 : digits;
}

// How many digits the decimal m / 10^decimals has written out, as
// digit_count counts them: zeros at the end of a fraction are not written.
int decimal_digits(int64_t m, int decimals) {
    uint64_t u = m < 0 ? uint64_t(-m) : uint64_t(m);
    if (u == 0) return 1;
    for (; decimals > 0 && u % 10 == 0; --decimals) u /= 10;
    int digits = 0;
    for (; u != 0; u /= 10) ++digits;
    return digits;
}

// Settings as a person writes them: numbers of at most three decimals on
// a line through the camera along the direction (a target), or through the
// origin (a direction). Each number of a grid on the axis the direction
// moves along most fixes the point on that line (a point whose coordinates
// are all such numbers is on that grid too); the other two coordinates
// are rounded to as many decimals.
// A candidate is scored by the digits of those decimals, which read as its
// floats and so take at most as many digits written.
void search_simple(const Goal& goal, CameraAim::Kind kind, Candidate* best) {
    const Vec3 origin = kind == CameraAim::target ? goal.position : Vec3{0, 0, 0};
    const Vec3& d = goal.direction;
    // Along an axis the direction does not move, the origin's own
    // coordinate (a target), or a zero of the direction's sign: a target's
    // too where the camera's coordinate is a zero of either sign, since
    // 0 - -0 is 0 and -0 - 0 is -0.
    Vec3 fixed{0, 0, 0};
    int fixed_digits[3];
    for (int i = 0; i < 3; ++i) {
        const float o = component(origin, i);
        component(fixed, i) = kind == CameraAim::target && o != 0 ? o : std::copysign(0.0f, component(d, i));
        fixed_digits[i] = digit_count(number_text(component(fixed, i)));
    }
    // Per count of decimals, how far the grid reaches: about 2000 numbers each.
    constexpr double reach[] = {1000, 100, 10, 1};
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(component(d, i)) > std::fabs(component(d, axis))) axis = i;
    const double da = component(d, axis);
    for (int decimals = 0; decimals < 4; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        const int64_t steps = static_cast<int64_t>(reach[decimals] * scale);
        // Outward from 0, so that of settings as simple the smallest comes
        // first: (0.3, 0.2, -1) rather than (0.6, 0.4, -2).
        for (int64_t k = 0; k <= 2 * steps; ++k) {
            const int64_t n = k % 2 ? (k + 1) / 2 : -(k / 2);
            const double r = double(n) / scale;
            const double t = (r - double(component(origin, axis))) / da;
            if (!(t > 0)) continue;
            Vec3 value;
            int digits = 0;
            bool on_grid = true;
            for (int i = 0; i < 3 && on_grid; ++i) {
                const double di = component(d, i);
                float& c = component(value, i);
                if (i == axis) {
                    c = nearest_float(r);
                    digits += decimal_digits(n, decimals);
                } else if (di == 0) {
                    c = component(fixed, i);
                    digits += fixed_digits[i];
                } else {
                    // Off the line by more than the direction's roundings
                    // and the floats' allow, no number of these decimals gives it.
                    const double x = double(component(origin, i)) + t * di;
                    // A zero is written 0, not -0, where its sign changes nothing.
                    const double m = std::nearbyint(x * scale) + 0.0;
                    const double slack = 0x1p-20 * t + 0x1p-22 * (std::fabs(x) + std::fabs(r * di / da));
                    on_grid = std::fabs(m) < 0x1p53 && std::fabs(x * scale - m) <= slack * scale;
                    c = nearest_float(m / scale);
                    digits += on_grid ? decimal_digits(static_cast<int64_t>(m), decimals) : 0;
                }
            }
            if (!on_grid || !goal.gives(kind, value)) continue;
            Candidate c{kind, value, digits, 0};
            if (best->kind != CameraAim::none && !simpler(c, *best)) continue;
            c.length = vector_text(value).size();
            if (best->kind == CameraAim::none || simpler(c, *best)) *best = c;
            if (unbeatable(*best)) return;
        }
    }
}

// The doubles that the compiler's rounding to a float takes to d (> 0):
// from halfway to the float below to halfway to the one above, each half
// way included where the tie goes to d.
struct Quotients {
    double low, high;
};

Quotients quotients_rounding_to(float d) {
    const double below = (double(std::nextafter(d, 0.0f)) + d) / 2;
    const double above = (double(std::nextafter(d, HUGE_VALF)) + d) / 2;
    return Quotients{bits(nearest_float(below)) == bits(d) ? below : std::nextafter(below, HUGE_VAL),
                     bits(nearest_float(above)) == bits(d) ? above : std::nextafter(above, 0.0)};
}

// The float after w and the one before it, for w >= 0 (not a NaN): as
// std::nextafter gives them, by the bits, since a search steps through
// millions of them.
float next_up(float w) { return std::isinf(w) ? w : bits_as<float>(bits(w) + 1); }
float next_down(float w) { return w == 0 ? w : bits_as<float>(bits(w) - 1); }

// The floats w whose quotient by `length`, divided and rounded as the
// compiler does it, is d (q its quotients, of its size); at most `room` of
// them, in rising order of size.
// The quotient grows with w, so they are the floats of one run.
int quotient_floats(float d, const Quotients& q, float length, float* out, int room) {
    if (d == 0) {
        out[0] = d;
        return 1;
    }
    const double l = length;
    auto quotient = [&](float w) { return double(w) / l; };
    float w = nearest_float(q.low * l);
    while (quotient(w) < q.low) w = next_up(w);
    for (float before = next_down(w); before > 0 && quotient(before) >= q.low; before = next_down(w)) w = before;
    int count = 0;
    for (; count < room && std::isfinite(w) && quotient(w) <= q.high; w = next_up(w))
        out[count++] = std::copysign(w, d);
    return count;
}

// A vector whose stored length is `length` and whose quotients by it are
// the direction, if there is one. Its components are each of a run of
// floats whose quotients round to the direction's; only the length decides.
bool vector_of_length(const Goal& goal, const Quotients q[3], float length, Vec3* out) {
    constexpr int ROOM = 8;
    float candidates[3][ROOM];
    int counts[3];
    for (int i = 0; i < 3; ++i) {
        counts[i] = quotient_floats(component(goal.direction, i), q[i], length, candidates[i], ROOM);
        if (counts[i] == 0) return false;
    }
    for (int i = 0; i < counts[0]; ++i)
        for (int j = 0; j < counts[1]; ++j)
            for (int k = 0; k < counts[2]; ++k) {
                const Vec3 v{candidates[0][i], candidates[1][j], candidates[2][k]};
                if (goal.gives(CameraAim::direction, v)) {
                    *out = v;
                    return true;
                }
            }
    return false;
}

// Every vector the compiler divides, up to a power of two that changes
// nothing, has its stored length in [1, 2), or is one of subnormal
// components whose length is subnormal too (there the rounding steps are
// coarse and the quotients need not make a unit vector). Tries the
// lengths of both kinds, so that when it finds none there is none.
bool search_every_length(const Goal& goal, Vec3* out) {
    const Vec3& d = goal.direction;
    Quotients q[3];
    for (int i = 0; i < 3; ++i)
        if (component(d, i) != 0) q[i] = quotients_rounding_to(std::fabs(component(d, i)));
    const double size = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    const double off = std::fabs(size - 1);
    constexpr uint32_t MANTISSAS = 1u << 23;
    // With a length in [1, 2), each quotient is within a rounding of its
    // exact value (2^-24 of it) and the length within one of the vector's,
    // so the direction is unit length within 2^-23 and what double
    // precision adds.
    const uint32_t normal = off <= 0x1p-23 + 0x1p-40 ? MANTISSAS : 0;
    // A subnormal length of m steps is within half a step of the vector's
    // true length, so the direction's size is within 1/(2m) of 1.
    uint32_t subnormal = MANTISSAS - 1;
    if (off > 0x1p-22)
        subnormal = static_cast<uint32_t>(std::fmin(double(subnormal), std::ceil(0.5 / (off - 0x1p-23)) + 1));
    // A stored length L in [1, 2) is within half its step (2^-24) of the
    // vector's length, which is L times the size of its exact quotients,
    // between those of the lowest and the highest that round to the
    // direction (s_low and s_high, each within 2^-52 of its quotients, as
    // the double arithmetic of the division and of the length is within
    // 2^-51 of exact). So L (s_low - 1) <= 2^-24 when s_low > 1, and
    // L (1 - s_high) <= 2^-24 when s_high < 1, all within 2^-49: a
    // direction too long or too short for a length near 2 may still have
    // one near 1, and the lengths past the bound need not be tried.
    double s_low = 0, s_high = 0;
    for (int i = 0; i < 3; ++i)
        if (component(d, i) != 0) {
            s_low += q[i].low * q[i].low;
            s_high += q[i].high * q[i].high;
        }
    s_low = std::sqrt(s_low);
    s_high = std::sqrt(s_high);
    double longest = 2;
    if (s_low - 1 > 0x1p-49) longest = std::fmin(longest, 0x1p-24 / (s_low - 1 - 0x1p-49));
    if (1 - s_high > 0x1p-49) longest = std::fmin(longest, 0x1p-24 / (1 - s_high - 0x1p-49));
    // Both kinds in turn, the lengths in [1, 2) in an order that spreads
    // them, since those that work for a direction are spread over the
    // range: most directions that have one find it within the first few.
    for (uint32_t i = 0; i < std::max(normal, subnormal); ++i) {
        const uint32_t mantissa = (i * 0x2F1B5Du) & (MANTISSAS - 1);
        const float length = bits_as<float>(0x3F800000u | mantissa);
        if (i < normal && length <= longest && vector_of_length(goal, q, length, out)) return true;
        if (i < subnormal && vector_of_length(goal, q, bits_as<float>(i + 1), out)) return true;
    }
    return false;
}

CameraAim not_expressible(Vec3 nearest, std::string why) {
    CameraAim aim;
    aim.kind = CameraAim::direction;
    aim.value = nearest;
    aim.exact = false;
    aim.why_not = std::move(why);
    return aim;
}

CameraAim aim(CameraAim::Kind kind, Vec3 value) {
    CameraAim a;
    a.kind = kind;
    a.value = value;
    return a;
}

// A direction whose length the compiler found infinite or not a number:
// then each quotient is 0 (a finite component, with its sign) or NaN (an
// infinite one), and a zero vector gives NaN in all three.
bool degenerate_aim(const Goal& goal, CameraAim* out) {
    const Vec3& d = goal.direction;
    for (int i = 0; i < 3; ++i) {
        float c = component(d, i);
        if (!std::isnan(c) && c != 0) return false;
    }
    Vec3 value{0, 0, 0};
    if (!(std::isnan(d.x) && std::isnan(d.y) && std::isnan(d.z))) {
        // A length that overflows: infinities where NaN is wanted, which
        // make it infinite by themselves, and zeros of the direction's signs
        // elsewhere; with no NaN, three numbers of two digits' room, whose
        // squares overflow together.
        const bool infinite = std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z);
        for (int i = 0; i < 3; ++i) {
            float c = component(d, i);
            component(value, i) = std::isnan(c) ? HUGE_VALF : std::copysign(infinite ? 0.0f : 2e38f, c);
        }
    }
    if (!goal.gives(CameraAim::direction, value)) return false;
    *out = aim(CameraAim::direction, value);
    return true;
}

} // namespace

CameraAim find_camera_aim(Vec3 position, Vec3 direction) {
    const Goal goal{position, direction};
    if (goal.gives(CameraAim::direction, Vec3{0, 0, -1})) return aim(CameraAim::none, Vec3{0, 0, -1});
    const Vec3& d = direction;
    for (int i = 0; i < 3; ++i) {
        float c = component(d, i);
        if (std::isnan(c) && bits(c) != DEFAULT_NAN_BITS)
            return not_expressible(std::isnan(d.x) && std::isnan(d.y) && std::isnan(d.z) ? Vec3{0, 0, 0} : Vec3{0, 0, -1},
                                   "it holds a NaN other than 0xFFC00000, the one NaN the compiler's division writes");
    }
    CameraAim found;
    if (degenerate_aim(goal, &found)) return found;
    Vec3 nearest{std::isnan(d.x) ? 0.0f : d.x, std::isnan(d.y) ? 0.0f : d.y, std::isnan(d.z) ? 0.0f : d.z};
    if (std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z))
        return not_expressible(nearest, "it holds a NaN beside a component other than 0, and the compiler's division "
                                        "gives NaN only where the length is 0 or infinite, and then 0 or NaN in every component");
    for (int i = 0; i < 3; ++i)
        if (std::fabs(component(d, i)) > 1)
            return not_expressible(nearest, "it has a component larger than 1, which no vector divided by its length gives");

    Candidate best;
    // From the origin a target is the direction itself, and the direction the key one uses.
    const bool at_origin = position.x == 0 && position.y == 0 && position.z == 0;
    if (is_finite(position) && !at_origin) search_simple(goal, CameraAim::target, &best);
    if (!unbeatable(best)) search_simple(goal, CameraAim::direction, &best);
    if (best.kind != CameraAim::none) return aim(best.kind, best.value);
    if (goal.gives(CameraAim::direction, d)) return aim(CameraAim::direction, d);
    Vec3 value;
    if (search_every_length(goal, &value)) return aim(CameraAim::direction, value);
    return not_expressible(nearest, "no vector divided by its length, as the compiler divides, gives these bits");
}
