#include "decompiler/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "compiler/numbers.h"
#include "platform/bits_as.h"

namespace {

// A decimal digits * 10^exponent, the digits without leading zeros.
struct Decimal {
    uint64_t digits;
    int exponent;
};

// The decimal written out in full, with no exponent and no zeros that say
// nothing: "120", "0.0035", "7".
std::string fixed_text(Decimal d) {
    while (d.digits != 0 && d.digits % 10 == 0) {
        d.digits /= 10;
        ++d.exponent;
    }
    if (d.digits == 0) return "0";
    const std::string digits = std::to_string(d.digits);
    std::string text;
    if (d.exponent >= 0) {
        text.append(digits).append(static_cast<size_t>(d.exponent), '0');
        return text;
    }
    const size_t fraction = static_cast<size_t>(-d.exponent);
    if (digits.size() > fraction) {
        const size_t whole = digits.size() - fraction;
        text.append(digits, 0, whole).append(1, '.').append(digits, whole, fraction);
    } else {
        text.append("0.").append(fraction - digits.size(), '0').append(digits);
    }
    return text;
}

// The decimal of `precision` significant digits nearest to `value` (> 0).
Decimal nearest_decimal(double value, int precision) {
    // printf's conversion is exact, and %e rounds to nearest.
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    // "d.ddde±x": the digits without the point, and the exponent of the last.
    Decimal d{0, 0};
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p != '.') d.digits = d.digits * 10 + static_cast<uint64_t>(*p - '0');
    d.exponent = std::atoi(p + 1) - (precision - 1);
    return d;
}

bool same_bits(float a, float b) { return bits_as<uint32_t>(a) == bits_as<uint32_t>(b); }

// The shortest text for a positive value or +infinity. The texts that read
// as one float form an interval around it, so at each precision the
// nearest decimal of that many digits and its two neighbours are the only
// ones that can; the first precision where one does is the shortest.
std::string positive_text(float value) {
    // Halfway between the largest float and 2^128, where reading overflows:
    // the infinity's interval starts there.
    constexpr double overflow_from = 0x1.ffffffp127;
    double target = std::isinf(value) ? overflow_from : double(value);
    for (int precision = 1; precision <= 17; ++precision) {
        Decimal nearest = nearest_decimal(target, precision);
        std::string best;
        double best_off = 0;
        for (int64_t step : {0, -1, 1}) {
            Decimal d{nearest.digits + static_cast<uint64_t>(step), nearest.exponent};
            if (d.digits == 0) continue;
            std::string text = fixed_text(d);
            if (!same_bits(number_text_float(text.c_str()), value)) continue;
            double off = std::fabs(std::strtod(text.c_str(), nullptr) - target);
            if (best.empty() || text.size() < best.size() || (text.size() == best.size() && off < best_off)) {
                best = text;
                best_off = off;
            }
        }
        if (!best.empty()) return best;
    }
    // Not reached: 9 digits always read back to a finite float.
    return fixed_text(nearest_decimal(target, 17));
}

} // namespace

std::string number_text(float value) {
    if (std::isnan(value)) return {};
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    if (!std::signbit(value)) return positive_text(value);
    std::string text = "-";
    return text.append(positive_text(-value));
}

std::string vector_text(Vec3 v) {
    std::string text = "(";
    return text.append(number_text(v.x)).append(", ").append(number_text(v.y)).append(", ").append(number_text(v.z)).append(")");
}
