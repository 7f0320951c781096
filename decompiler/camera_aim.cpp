#include "decompiler/camera_aim.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "compiler/compile_scene.h"
#include "compiler/numbers.h"
#include "decompiler/number_text.h"

namespace {

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

bool same_bits(Vec3 a, Vec3 b) {
    return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z);
}

float component(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float& component(Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

bool is_finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The float `steps` representable values away from f, in its own sign.
float float_step(float f, int steps) {
    int64_t b = static_cast<int64_t>(bits(f) & 0x7FFFFFFFu) + steps;
    if (b < 0 || b > 0x7F800000) return std::nanf("");
    return std::bit_cast<float>(static_cast<uint32_t>(b) | (bits(f) & 0x80000000u));
}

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

// Fewer digits; on a tie a target, as people aim at a point; then the shorter text.
bool simpler(const Candidate& a, const Candidate& b) {
    if (a.digits != b.digits) return a.digits < b.digits;
    if (a.kind != b.kind) return a.kind == CameraAim::target;
    return a.length < b.length;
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
// origin (a direction). Each number of a grid on one axis fixes the point
// on that line; the other two coordinates are rounded to as many decimals.
// A candidate is scored by the digits of those decimals, which read as its
// floats and so take at most as many digits written.
void search_simple(const Goal& goal, CameraAim::Kind kind, Candidate* best) {
    const Vec3 origin = kind == CameraAim::target ? goal.position : Vec3{0, 0, 0};
    const Vec3& d = goal.direction;
    // Along an axis the direction does not move, the origin's own
    // coordinate (a target), or a zero of the direction's sign.
    Vec3 fixed{0, 0, 0};
    int fixed_digits[3];
    for (int i = 0; i < 3; ++i) {
        component(fixed, i) =
            kind == CameraAim::target ? component(origin, i) : std::copysign(0.0f, component(d, i));
        fixed_digits[i] = digit_count(number_text(component(fixed, i)));
    }
    // Per count of decimals, how far the grid reaches: about 2000 numbers each.
    constexpr double reach[] = {1000, 100, 10, 1};
    for (int decimals = 0; decimals < 4; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        const int64_t steps = static_cast<int64_t>(reach[decimals] * scale);
        for (int axis = 0; axis < 3; ++axis) {
            const double da = component(d, axis);
            if (da == 0) continue;
            for (int64_t n = -steps; n <= steps; ++n) {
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
                        const double m = std::nearbyint((double(component(origin, i)) + t * di) * scale);
                        on_grid = std::fabs(m) < 0x1p53;
                        c = nearest_float(m / scale);
                        digits += on_grid ? decimal_digits(static_cast<int64_t>(m), decimals) : 0;
                    }
                }
                if (!on_grid || !goal.gives(kind, value)) continue;
                Candidate c{kind, value, digits, 0};
                if (best->kind != CameraAim::none && !simpler(c, *best)) continue;
                c.length = vector_text(value).size();
                if (best->kind == CameraAim::none || simpler(c, *best)) *best = c;
            }
        }
    }
}

// The floats w whose quotient by `length`, rounded as the compiler rounds
// it, is d; with `length` in [1, 2) or subnormal they lie within three
// steps of d * length (the product is exact in double).
int quotient_floats(float d, float length, float out[7]) {
    if (d == 0) {
        out[0] = d;
        return 1;
    }
    const float nearest = nearest_float(double(d) * double(length));
    int count = 0;
    for (int s = -3; s <= 3; ++s) {
        const float w = float_step(nearest, s);
        if (std::isfinite(w) && bits(stored_float(double(w) / double(length))) == bits(d)) out[count++] = w;
    }
    return count;
}

// A vector whose stored length is `length` and whose quotients by it are
// the direction, if there is one.
bool vector_of_length(const Goal& goal, float length, Vec3* out) {
    float xs[7], ys[7], zs[7];
    const int nx = quotient_floats(goal.direction.x, length, xs);
    const int ny = quotient_floats(goal.direction.y, length, ys);
    const int nz = quotient_floats(goal.direction.z, length, zs);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k)
                if (goal.gives(CameraAim::direction, Vec3{xs[i], ys[j], zs[k]})) {
                    *out = Vec3{xs[i], ys[j], zs[k]};
                    return true;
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
    const double size = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    const double off = std::fabs(size - 1);
    constexpr uint32_t MANTISSAS = 1u << 23;
    // With a length in [1, 2), each quotient is within a rounding of its
    // exact value, so the direction is unit length within a few of them.
    if (off <= 0x1p-21) {
        // The lengths in an order that spreads them, since those that work
        // for a direction are spread over the range: most directions find
        // one within the first few.
        for (uint32_t i = 0; i < MANTISSAS; ++i) {
            const uint32_t mantissa = (i * 0x2F1B5Du) & (MANTISSAS - 1);
            if (vector_of_length(goal, std::bit_cast<float>(0x3F800000u | mantissa), out)) return true;
        }
    }
    // A subnormal length of m steps is within half a step of the vector's
    // true length, so the direction's size is within 1/(2m) of 1.
    uint32_t most = MANTISSAS - 1;
    if (off > 0x1p-22) most = static_cast<uint32_t>(std::fmin(double(most), std::ceil(0.5 / (off - 0x1p-23)) + 1));
    for (uint32_t m = 1; m <= most; ++m)
        if (vector_of_length(goal, std::bit_cast<float>(m), out)) return true;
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
        // Components big enough that the length overflows: infinities where
        // NaN is wanted, the largest numbers of two digits' room elsewhere.
        for (int i = 0; i < 3; ++i) {
            float c = component(d, i);
            component(value, i) = std::isnan(c) ? HUGE_VALF : std::copysign(2e38f, c);
        }
    }
    if (!goal.gives(CameraAim::direction, value)) return false;
    *out = aim(CameraAim::direction, value);
    return true;
}

} // namespace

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
    search_simple(goal, CameraAim::direction, &best);
    if (best.kind != CameraAim::none) return aim(best.kind, best.value);
    if (goal.gives(CameraAim::direction, d)) return aim(CameraAim::direction, d);
    Vec3 value;
    if (search_every_length(goal, &value)) return aim(CameraAim::direction, value);
    return not_expressible(nearest, "no vector divided by its length, as the compiler divides, gives these bits");
}
