// The filtered expressions against the extended computations they stand
// for, on millions of operands per expression: random values as scenes
// make them, few-bit values, exact ties and results halfway between two
// floats, spheres and boxes whose distance cancels to almost nothing,
// subnormals, infinities, NaNs with their payloads, camera rays. Every
// float must be the extended computation's, bit for bit. And each test the
// filters make, weakened (a bound halved, the halfway test taken out, the
// repetition's window widened, NaNs taken from the double), must give some
// other float on the same operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/fpu.h"
#include "test_support/float_bits.h"
#include "viewer/filtered_math.h"

namespace {

// Full strength and the weakened ones, in one table.
constexpr FilterStrength HALVED{.bound = 0.5};
constexpr FilterStrength NO_HALFWAY_TEST{.halfway_test = false};
constexpr FilterStrength NAN_TAKEN{.nan_refused = false};
constexpr FilterStrength WIDER_WINDOW{.repeat_window = 1};

// Differences from the extended computation, per strength.
struct Tally {
    uint64_t cases = 0;
    uint64_t full = 0, halved = 0, no_halfway = 0, nan = 0, window = 0;
    std::string first;  // the first case that full strength gets wrong
};

uint64_t split_mix(uint64_t* state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Operands of every kind the expressions meet.
struct Operands {
    uint64_t state;

    uint64_t next() { return split_mix(&state); }
    float uniform(float low, float high) {
        return low + (high - low) * static_cast<float>(static_cast<double>(next() >> 11) * 0x1p-53);
    }
    bool chance(int percent) { return next() % 100 < static_cast<uint64_t>(percent); }
    float sign(float x) { return (next() & 1) ? -x : x; }
    // A small integer times a power of two: sums and differences land on
    // exact values and ties.
    float few_bits() {
        const int n = static_cast<int>(next() % 255) + 1;
        const int e = static_cast<int>(next() % 13) - 8;
        return sign(std::ldexp(static_cast<float>(n), e));
    }
    // Any magnitude a float can have, both signs.
    float spread() { return sign(std::ldexp(uniform(1, 2), static_cast<int>(next() % 121) - 60)); }
    float nan() {
        const uint32_t payload = static_cast<uint32_t>(next()) & 0x3FFFFF;
        return from_bits(0x7FC00000u | payload | ((next() & 1) ? 0x80000000u : 0));
    }
    float special() {
        const float INF = std::numeric_limits<float>::infinity();
        switch (next() % 10) {
        case 0: return sign(0.0f);
        case 1: return sign(INF);
        case 2: return nan();
        case 3: return sign(std::numeric_limits<float>::max());
        case 4: return sign(from_bits(static_cast<uint32_t>(next() % 0x800000) + 1));  // subnormal
        case 5: return sign(std::numeric_limits<float>::min());
        case 6: return sign(uniform(1e37f, 3.4e38f));
        case 7: return sign(std::ldexp(1.0f, static_cast<int>(next() % 40) - 20));
        default: return few_bits();
        }
    }
    // A value as a family picks it: mostly like a scene's, sometimes any.
    float value(float scale) {
        const uint64_t pick = next() % 16;
        if (pick < 9) return uniform(-scale, scale);
        if (pick < 12) return few_bits();
        if (pick < 14) return spread();
        return special();
    }
    float magnitude(float scale) {
        const float v = value(scale);
        return chance(90) ? std::fabs(v) : v;
    }
    Vec3 vec(float scale) { return Vec3{value(scale), value(scale), value(scale)}; }
    // A float a few units in the last place from x.
    float beside(float x) {
        uint32_t bits = bits_of(x);
        const int step = static_cast<int>(next() % 7) - 3;
        if ((bits & 0x7FFFFFFF) > 3 && (bits & 0x7F800000) != 0x7F800000) bits = static_cast<uint32_t>(static_cast<int>(bits) + step);
        return from_bits(bits);
    }
};

bool same(float a, float b) { return bits_of(a) == bits_of(b); }
bool same(Vec3 a, Vec3 b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); }

std::string text(float f) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.9g (%08x)", static_cast<double>(f), bits_of(f));
    return buffer;
}
std::string text(Vec3 v) {
    char buffer[120];
    std::snprintf(buffer, sizeof buffer, "(%.9g, %.9g, %.9g: %08x %08x %08x)", static_cast<double>(v.x),
                  static_cast<double>(v.y), static_cast<double>(v.z), bits_of(v.x), bits_of(v.y), bits_of(v.z));
    return buffer;
}

// Runs `cases` cases of a family: `make` fills the operands, `plain` gives
// the extended computation's float, `filtered<S>` the filter's at strength S.
template <typename Case, typename Make, typename Run>
void tally(Tally* t, uint64_t seed, uint64_t cases, Make make, Run run) {
    Operands o{seed};
    for (uint64_t i = 0; i < cases; ++i) {
        Case c = make(o);
        ++t->cases;
        const auto want = run.template operator()<FULL_STRENGTH>(c, true);
        auto differs = [&](auto got) { return !same(got, want); };
        if (differs(run.template operator()<FULL_STRENGTH>(c, false))) {
            if (t->full++ == 0) t->first = c.describe() + ": extended " + text(want) + ", filtered " +
                                           text(run.template operator()<FULL_STRENGTH>(c, false));
        }
        t->halved += differs(run.template operator()<HALVED>(c, false));
        t->no_halfway += differs(run.template operator()<NO_HALFWAY_TEST>(c, false));
        t->nan += differs(run.template operator()<NAN_TAKEN>(c, false));
        t->window += differs(run.template operator()<WIDER_WINDOW>(c, false));
    }
}

std::string summary(const Tally& t) {
    return std::to_string(t.cases) + " cases; differences at full strength " + std::to_string(t.full) +
           ", bound halved " + std::to_string(t.halved) + ", no halfway test " + std::to_string(t.no_halfway) +
           ", NaN taken " + std::to_string(t.nan) +
           ", window widened " + std::to_string(t.window) + (t.first.empty() ? "" : "; first: " + t.first);
}

// A family's size; under an emulator (qemu, node) a quarter of it, which
// still catches every weakened test.
#ifdef MOS_TEST_EMULATOR
constexpr uint64_t CASES = 1u << 18;
#else
constexpr uint64_t CASES = 1u << 20;
#endif

// Where double is evaluated wider than double the viewer uses no filter,
// and these tests have nothing to test.
class FilteredMath : public ::testing::Test {
protected:
    void SetUp() override {
        if (!MOS_FILTERS_POSSIBLE) GTEST_SKIP() << "double arithmetic here is evaluated wider (FLT_EVAL_METHOD)";
        fpu_init();
    }
};

// ---- the settling test ----

// settle's contract, case by case: a double is taken as its float when
// every real within the error rounds to that float, and refused when one
// might not. Places are in units of the double's last place (2^-52 at 1):
// a float's neighbour above lies 2^29 units up, the point halfway between
// them 2^28, and the halfway point below a binade's first float only 2^27
// down, where the floats' spacing halves.
TEST_F(FilteredMath, SettleTakesAFloatOnlyWhereEveryRealNearRoundsToIt) {
    const double unit = 0x1p-52;  // at 1
    struct Case {
        const char* what;
        double value, error;
        float taken;  // 0: refused
    } cases[] = {
        {"a float itself, no error", 1.0, 0, 1.0f},
        {"halfway, no error: the tie is the extended computation's", 1.0 + 0x1p28 * unit, 0, 0},
        {"a unit past halfway, no error", 1.0 + (0x1p28 + 1) * unit, 0, 1.0f + 0x1p-23f},
        {"a unit short of halfway, no error", 1.0 + (0x1p28 - 1) * unit, 0, 1.0f},
        {"within less than its distance of halfway", 1.0 + (0x1p28 - 64) * unit, 63.5 * unit, 1.0f},
        {"within its distance of halfway exactly", 1.0 + (0x1p28 - 64) * unit, 64 * unit, 0},
        {"past halfway, within less than its distance", 1.0 + (0x1p28 + 64) * unit, 63.5 * unit, 1.0f + 0x1p-23f},
        {"past halfway, within its distance", 1.0 + (0x1p28 + 64) * unit, 64 * unit, 0},
        {"just above a float, far from both halfway points", 1.0 + 3 * unit, 1000 * unit, 1.0f},
        {"just below the float above", 1.0 + (0x1p29 - 3) * unit, 1000 * unit, 1.0f + 0x1p-23f},
        // The first float of a binade: the halfway point below it is 2^27
        // units down, though the one above is 2^28 up.
        {"a binade's first float, error under 2^27 units", 1.0, (0x1p27 - 1) * unit, 1.0f},
        {"a binade's first float, error of 2^27 units", 1.0, 0x1p27 * unit, 0},
        {"a binade's first float, error of 2^27.5 units", 1.0, 0x1.6a09e6p27 * unit, 0},
        {"negative, as positive", -(1.0 + (0x1p28 + 1) * unit), 0, -(1.0f + 0x1p-23f)},
        {"the smallest normal float", 0x1p-126, 0, 0x1p-126f},
        {"below the normal floats", 0x1.fffffffffffffp-127, 0, 0},
        {"the top binade taken", 0x1.fffffffffffffp126, 0, 0x1p127f},
        {"the binade below infinity refused", 0x1p127, 0, 0},
        {"zero refused", 0.0, 0, 0},
        {"infinity refused", std::numeric_limits<double>::infinity(), 0, 0},
        {"NaN refused", std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases) {
        float out = 0;
        const bool taken = filtered::settle<FULL_STRENGTH>(c.value, c.error, &out);
        EXPECT_EQ(taken, c.taken != 0) << c.what;
        if (taken && c.taken != 0) {
            EXPECT_EQ(bits_of(out), bits_of(c.taken)) << c.what;
        }
    }
}

// ---- spheres ----

struct SphereCase {
    Vec3 p, centre;
    float radius;
    std::string describe() const { return "sphere at " + text(p) + " centre " + text(centre) + " radius " + text(radius); }
};

struct SphereRun {
    template <FilterStrength S>
    float operator()(const SphereCase& c, bool plain) const {
        return plain ? plain_sphere_distance(c.p, c.centre, c.radius) : filtered_sphere_distance<S>(c.p, c.centre, c.radius);
    }
};

TEST_F(FilteredMath, SphereDistanceIsTheExtendedOnes) {
    Tally t;
    // Scenes' values.
    tally<SphereCase>(&t, 1, CASES, [](Operands& o) { return SphereCase{o.vec(8), o.vec(8), o.magnitude(4)}; },
                      SphereRun{});
    // Cancelling: a radius beside the distance to the centre, so that the
    // difference keeps only the last bits of the root.
    tally<SphereCase>(&t, 2, 2 * CASES,
                      [](Operands& o) {
                          SphereCase c{Vec3{o.uniform(-8, 8), o.uniform(-8, 8), o.uniform(-8, 8)},
                                       Vec3{o.uniform(-8, 8), o.uniform(-8, 8), o.uniform(-8, 8)}, 0};
                          if (o.chance(30)) c.centre = Vec3{0, 0, 0};
                          c.radius = o.beside(plain_sphere_distance(c.p, c.centre, 0));
                          return c;
                      },
                      SphereRun{});
    // Along an axis: exact roots, distances exactly halfway between floats.
    tally<SphereCase>(&t, 3, CASES / 4,
                      [](Operands& o) {
                          const float at = o.few_bits();
                          return SphereCase{Vec3{at, 0, 0}, Vec3{0, 0, o.chance(50) ? 0 : o.few_bits()},
                                            o.chance(50) ? o.uniform(0.25f, 0.5f) : o.few_bits()};
                      },
                      SphereRun{});
    // Every rounding near its largest: values just above a power of two, an
    // offset that rounds (a centre 2^-54 from a point near 1), squares and
    // sums whose parts below the last place come near one half, and a
    // radius that leaves 2^-29 or so, where the float's halfway points are
    // as close together as the bound is wide.
    tally<SphereCase>(&t, 6, CASES,
                      [](Operands& o) {
                          auto near_one = [&](int e) { return o.sign(std::ldexp(o.uniform(1, 2), e)); };
                          const int scale = static_cast<int>(o.next() % 21) - 10;
                          float axis[3] = {std::ldexp(1.0f + static_cast<float>(o.next() % 64) * 0x1p-23f, scale),
                                           near_one(scale - 14 - static_cast<int>(o.next() % 2)),
                                           near_one(scale - 14 - static_cast<int>(o.next() % 2))};
                          float off[3] = {near_one(scale - 54 + static_cast<int>(o.next() % 4)),
                                          near_one(scale - 44 - static_cast<int>(o.next() % 6)),
                                          near_one(scale - 44 - static_cast<int>(o.next() % 6))};
                          const int z = static_cast<int>(o.next() % 3);  // which axis is the long one
                          Vec3 p{axis[(3 - z) % 3], axis[(4 - z) % 3], axis[(5 - z) % 3]};
                          Vec3 c{off[(3 - z) % 3], off[(4 - z) % 3], off[(5 - z) % 3]};
                          return SphereCase{p, c, o.chance(50) ? axis[0] : o.beside(axis[0])};
                      },
                      SphereRun{});
    // Distances at the top of the float range, where a sum halfway to the
    // next power of two rounds to infinity.
    tally<SphereCase>(&t, 5, CASES / 16,
                      [](Operands& o) {
                          const float top = std::numeric_limits<float>::max();
                          return SphereCase{Vec3{o.beside(0x1p103f), 0, 0}, Vec3{0, 0, 0}, -o.beside(top)};
                      },
                      SphereRun{});
    // NaNs with payloads meeting each other, infinities, subnormals, the
    // ends of the range.
    tally<SphereCase>(&t, 4, CASES / 4,
                      [](Operands& o) {
                          SphereCase c{o.vec(8), o.vec(8), o.magnitude(4)};
                          for (float* x : {&c.p.x, &c.p.y, &c.p.z, &c.centre.z, &c.radius})
                              if (o.chance(25)) *x = o.special();
                          return c;
                      },
                      SphereRun{});
    EXPECT_EQ(t.full, 0u) << summary(t);
    EXPECT_GT(t.halved, 0u) << summary(t);
    EXPECT_GT(t.no_halfway, 0u) << summary(t);
    EXPECT_GT(t.nan, 0u) << summary(t);
}

// ---- boxes ----

struct BoxCase {
    Vec3 p, centre, half_size;
    std::string describe() const {
        return "box at " + text(p) + " centre " + text(centre) + " half size " + text(half_size);
    }
};

struct BoxRun {
    template <FilterStrength S>
    float operator()(const BoxCase& c, bool plain) const {
        return plain ? plain_box_distance(c.p, c.centre, c.half_size) : filtered_box_distance<S>(c.p, c.centre, c.half_size);
    }
};

TEST_F(FilteredMath, BoxDistanceIsTheExtendedOnes) {
    Tally t;
    tally<BoxCase>(&t, 11, CASES, [](Operands& o) { return BoxCase{o.vec(8), o.vec(8), Vec3{o.magnitude(4), o.magnitude(4), o.magnitude(4)}}; },
                   BoxRun{});
    // Cancelling: each half size beside the offset along its axis, so that
    // the point lies on a face, an edge or a corner to the last bits.
    tally<BoxCase>(&t, 12, 2 * CASES,
                   [](Operands& o) {
                       BoxCase c{Vec3{o.uniform(-8, 8), o.uniform(-8, 8), o.uniform(-8, 8)},
                                 Vec3{o.uniform(-2, 2), o.uniform(-2, 2), o.uniform(-2, 2)}, {}};
                       const float along[3] = {c.p.x - c.centre.x, c.p.y - c.centre.y, c.p.z - c.centre.z};
                       float* h[3] = {&c.half_size.x, &c.half_size.y, &c.half_size.z};
                       for (int k = 0; k < 3; ++k)
                           *h[k] = o.chance(60) ? o.beside(std::fabs(along[k])) : std::fabs(along[k]) * o.uniform(0.2f, 1.5f);
                       return c;
                   },
                   BoxRun{});
    // One component decides, exactly halfway between two floats or not:
    // offsets and half sizes of other binades, and differences of 25 bits.
    tally<BoxCase>(&t, 13, CASES,
                   [](Operands& o) {
                       auto pick = [&](float scale) { return o.chance(50) ? o.uniform(-scale, scale) : o.few_bits(); };
                       return BoxCase{Vec3{pick(2), pick(2), pick(2)}, Vec3{o.chance(50) ? 0 : pick(1), 0, pick(1)},
                                      Vec3{o.uniform(0.25f, 0.5f), o.uniform(0.5f, 2), std::fabs(pick(1))}};
                   },
                   BoxRun{});
    // Offsets and sizes of far apart binades: differences that round.
    tally<BoxCase>(&t, 14, CASES / 2,
                   [](Operands& o) { return BoxCase{Vec3{o.spread(), o.spread(), o.spread()}, Vec3{o.spread(), o.spread(), o.spread()},
                                                    Vec3{std::fabs(o.spread()), std::fabs(o.spread()), std::fabs(o.spread())}}; },
                   BoxRun{});
    // An offset that rounds (a centre 2^-31 to 2^-40 of the point's binade
    // away) on an axis outside by a few units in the last place of the
    // point, a second axis outside by a quarter of that, exactly, and the
    // third inside by little: the rounding moves the length by nearly as
    // much as the bound allows, to no float's grid.
    tally<BoxCase>(&t, 16, CASES,
                   [](Operands& o) {
                       const int e = static_cast<int>(o.next() % 40) - 20;
                       const float at = o.sign(std::ldexp(o.uniform(1, 2), e));
                       const float off = o.sign(std::ldexp(o.uniform(1, 2), e - 31 - static_cast<int>(o.next() % 10)));
                       const float out = std::ldexp(static_cast<float>(1 + o.next() % 3), e - 23);
                       BoxCase c{Vec3{at, o.sign(out * o.uniform(0.2f, 0.3f)), 0}, Vec3{off, 0, 0},
                                 Vec3{std::fabs(at) - out, 0, std::ldexp(1.0f, e - 28)}};
                       const int turn = static_cast<int>(o.next() % 3);  // which axis is which
                       for (int k = 0; k < turn; ++k) {
                           for (Vec3* v : {&c.p, &c.centre, &c.half_size}) *v = Vec3{v->y, v->z, v->x};
                       }
                       return c;
                   },
                   BoxRun{});
    // NaN, infinite, negative and subnormal sizes and points, each axis.
    tally<BoxCase>(&t, 15, CASES / 4,
                   [](Operands& o) {
                       BoxCase c{o.vec(8), o.vec(8), Vec3{o.magnitude(4), o.magnitude(4), o.magnitude(4)}};
                       for (float* x : {&c.p.x, &c.p.y, &c.p.z, &c.centre.x, &c.half_size.x, &c.half_size.y, &c.half_size.z})
                           if (o.chance(20)) *x = o.special();
                       return c;
                   },
                   BoxRun{});
    EXPECT_EQ(t.full, 0u) << summary(t);
    EXPECT_GT(t.halved, 0u) << summary(t);
    EXPECT_GT(t.no_halfway, 0u) << summary(t);
    EXPECT_GT(t.nan, 0u) << summary(t);
}

// ---- the repetition ----

struct RepeatCase {
    float c;
    std::string describe() const { return "repeat " + text(c); }
};

struct RepeatRun {
    template <FilterStrength S>
    float operator()(const RepeatCase& c, bool plain) const {
        return plain ? plain_repeat_component(c.c) : filtered_repeat_component<S>(c.c);
    }
};

TEST_F(FilteredMath, RepetitionIsTheExtendedOnes) {
    Tally t;
    tally<RepeatCase>(&t, 21, CASES, [](Operands& o) { return RepeatCase{o.value(40)}; }, RepeatRun{});
    // Every binade, at its ends and inside, both signs.
    tally<RepeatCase>(&t, 22, CASES,
                      [](Operands& o) {
                          const uint32_t binade = static_cast<uint32_t>(o.next() % 256) << 23;
                          const uint64_t where = o.next() % 4;
                          const uint32_t fraction = where == 0   ? 0
                                                    : where == 1 ? 0x7FFFFF
                                                    : where == 2 ? static_cast<uint32_t>(o.next() % 8)
                                                                 : static_cast<uint32_t>(o.next()) & 0x7FFFFF;
                          return RepeatCase{from_bits(binade | fraction | ((o.next() & 1) ? 0x80000000u : 0))};
                      },
                      RepeatRun{});
    // Cell edges: halves and integers, and beside them.
    tally<RepeatCase>(&t, 23, CASES / 4,
                      [](Operands& o) { return RepeatCase{o.beside(static_cast<float>(static_cast<int>(o.next() % 200) - 100) * 0.5f)}; },
                      RepeatRun{});
    EXPECT_EQ(t.full, 0u) << summary(t);
    EXPECT_GT(t.window, 0u) << summary(t);
}

// ---- the marcher's far test and advance ----

// The far test decides on the unrounded sum and keeps it rounded; the
// marcher only calls it with a total of 12 or less and a distance of at
// least HIT_EPSILON, or a NaN.
TEST_F(FilteredMath, FarSumIsTheExtendedOne) {
    Operands o{31};
    uint64_t differences = 0;
    std::string first;
    for (uint64_t i = 0; i < 2 * CASES; ++i) {
        float total = o.chance(10) ? 0 : o.chance(20) ? o.beside(12) : o.uniform(0, 12);
        if (total > 12) total = 12;
        float d = o.chance(5) ? o.special() : o.chance(30) ? o.uniform(5e-6f, 1e-3f) : o.chance(20) ? 12 - total : o.uniform(5e-6f, 20);
        if (!(d >= 5e-6f) && d == d) d = 5e-6f;
        const Extended x = static_cast<Extended>(total) + d;
        const double s = far_sum(total, d);
        const bool past = s > 12.0 || s != s, plain_past = x > 12.0f || ext_is_nan(x);
        if (past != plain_past || (!past && !same(static_cast<float>(s), static_cast<float>(x)))) {
            if (differences++ == 0) first = "total " + text(total) + " d " + text(d);
        }
    }
    EXPECT_EQ(differences, 0u) << first;
}

struct AdvanceCase {
    Vec3 point, direction;
    float distance;
    std::string describe() const {
        return "advance from " + text(point) + " along " + text(direction) + " by " + text(distance);
    }
};

struct AdvanceRun {
    template <FilterStrength S>
    Vec3 operator()(const AdvanceCase& c, bool plain) const {
        return plain ? plain_advance(c.point, c.direction, c.distance) : filtered_advance<S>(c.point, c.direction, c.distance);
    }
};

TEST_F(FilteredMath, AdvanceIsTheExtendedOne) {
    Tally t;
    tally<AdvanceCase>(&t, 41, CASES,
                       [](Operands& o) {
                           const float x = o.uniform(-1, 1), y = o.uniform(-1, 1), z = o.uniform(-1, 1);
                           const float length = std::sqrt(x * x + y * y + z * z);
                           return AdvanceCase{o.vec(20), Vec3{x / length, y / length, z / length},
                                              o.chance(50) ? o.uniform(5e-6f, 12) : o.magnitude(1)};
                       },
                       AdvanceRun{});
    // A step that lands within 2^-53 of halfway between two floats: a
    // point with its last bit at 2^-23 of its binade, and a step of
    // 2^-24 (1 - 2^-2k), a product of the floats 1 + 2^-k and 1 - 2^-k; the
    // sum rounded to double is the halfway point, the extended one is not.
    tally<AdvanceCase>(&t, 42, CASES / 4,
                       [](Operands& o) {
                           const int e = static_cast<int>(o.next() % 20) - 10, k = 15 + static_cast<int>(o.next() % 5);
                           const float point = o.sign(std::ldexp(o.uniform(1, 2), e));
                           const float step = std::ldexp(1.0f, e - 24 - static_cast<int>(o.next() % 2));
                           const float a = o.sign(std::ldexp(1.0f + std::ldexp(1.0f, -k), -1));
                           const float b = std::ldexp(1.0f - std::ldexp(1.0f, -k), 1) * step;
                           AdvanceCase c{o.vec(4), Vec3{o.uniform(-1, 1), a, o.uniform(-1, 1)}, b};
                           c.point.y = point;
                           return c;
                       },
                       AdvanceRun{});
    tally<AdvanceCase>(&t, 43, CASES / 4,
                       [](Operands& o) {
                           AdvanceCase c{o.vec(8), o.vec(1), o.magnitude(4)};
                           for (float* x : {&c.point.x, &c.direction.y, &c.distance})
                               if (o.chance(20)) *x = o.special();
                           return c;
                       },
                       AdvanceRun{});
    EXPECT_EQ(t.full, 0u) << summary(t);
    EXPECT_GT(t.no_halfway, 0u) << summary(t);
    EXPECT_GT(t.nan, 0u) << summary(t);
}

// ---- camera rays ----

struct RayCase {
    Camera camera;
    float pixel_x, pixel_y;
    std::string describe() const {
        return "ray of camera " + text(camera.direction) + " at " + text(pixel_x) + ", " + text(pixel_y);
    }
};

struct RayRun {
    template <FilterStrength S>
    Vec3 operator()(const RayCase& c, bool plain) const {
        return plain ? plain_camera_ray(&c.camera, c.pixel_x, c.pixel_y) : filtered_camera_ray<S>(&c.camera, c.pixel_x, c.pixel_y);
    }
};

TEST_F(FilteredMath, CameraRaysAreTheExtendedOnes) {
    Tally t;
    // Cameras as the compiler stores them (unit directions), along the
    // axes, with few-bit and long directions, and degenerate ones; each
    // with pixels of the picture's grid and anywhere.
    tally<RayCase>(&t, 51, 2 * CASES,
                   [](Operands& o) {
                       Vec3 d{o.uniform(-1, 1), o.uniform(-1, 1), o.uniform(-1, 1)};
                       const uint64_t kind = o.next() % 8;
                       if (kind == 0) d = Vec3{o.few_bits(), o.few_bits(), o.few_bits()};
                       if (kind == 1) d = Vec3{0, 0, o.sign(1)};
                       if (kind == 2) d = Vec3{o.sign(1), 0, 0};
                       if (kind == 3) d = Vec3{o.special(), o.value(1), o.value(1)};
                       if (kind >= 4) {
                           const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                           d = Vec3{d.x / length, d.y / length, d.z / length};
                       }
                       const float px = o.chance(70) ? -1.6f + 0.02f * static_cast<float>(o.next() % 160) : o.value(2);
                       const float py = o.chance(70) ? -1.0f + 0.02f * static_cast<float>(o.next() % 100) : o.value(2);
                       return RayCase{make_camera(Vec3{0, 0, 0}, d), px, py};
                   },
                   RayRun{});
    // A direction that all but cancels the image-plane part of one
    // component: the first sum's rounding is then the larger part of that
    // component, at its largest against the bound.
    tally<RayCase>(&t, 52, CASES,
                   [](Operands& o) {
                       RayCase c{};
                       c.camera.right = Vec3{o.uniform(-1, 1), o.uniform(-1, 1), o.uniform(-1, 1)};
                       c.camera.up = Vec3{o.uniform(-1, 1), o.uniform(-1, 1), o.uniform(-1, 1)};
                       c.camera.direction = Vec3{o.uniform(-1, 1), o.uniform(-1, 1), o.uniform(-1, 1)};
                       // Products of binades 8 to 15 apart: their sum rounds.
                       c.pixel_x = o.uniform(-1.6f, 1.6f);
                       c.pixel_y = o.sign(std::ldexp(o.uniform(1, 2), -8 - static_cast<int>(o.next() % 8)));
                       const double across = static_cast<double>(c.pixel_x) * c.camera.right.y + static_cast<double>(c.pixel_y) * c.camera.up.y;
                       c.camera.direction.y = o.beside(static_cast<float>(-across / 2));
                       return c;
                   },
                   RayRun{});
    EXPECT_EQ(t.full, 0u) << summary(t);
    EXPECT_GT(t.halved, 0u) << summary(t);
    EXPECT_GT(t.no_halfway, 0u) << summary(t);
}

// The filters' arguments need each double operation rounded on its own:
// a product and a sum contracted into one fused multiply-add would keep
// (1 + 2^-30)(1 - 2^-30) - 1 = -2^-60, where rounding the product first
// gives 0.
TEST_F(FilteredMath, DoubleArithmeticRoundsEveryOperation) {
    volatile double a = 1 + 0x1p-30, b = 1 - 0x1p-30, c = -1;
    const double x = a, y = b, z = c;
    EXPECT_EQ(x * y + z, 0.0);
    EXPECT_EQ(FLT_EVAL_METHOD, 0);
}

}  // namespace
