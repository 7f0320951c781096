#include "compiler/numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "platform/bits_as.h"

float nearest_float(double d) {
    // Halfway between FLT_MAX and 2^128: the tie goes to the even side, 2^128,
    // which is past the range, so from here on the result is infinite.
    constexpr double overflow_from = 0x1.ffffffp127;
    if (std::isnan(d)) return static_cast<float>(d);
    if (d >= overflow_from) return HUGE_VALF;
    if (d <= -overflow_from) return -HUGE_VALF;
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(d);
}

float stored_float(double d) {
    if (std::isnan(d)) return bits_as<float>(DEFAULT_NAN_BITS);
    return nearest_float(d);
}

int32_t truncate_to_int32(float f) {
    double t = std::trunc(static_cast<double>(f));
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(t);
}

int16_t truncate_to_int16(float f) {
    double t = std::trunc(static_cast<double>(f));
    if (!(t >= -32768.0 && t <= 32767.0)) return INT16_MIN;
    return static_cast<int16_t>(t);
}

double number_text_value(const char* text) {
    char* end = nullptr;
    double value = std::strtod(text, &end);
    // A minus sign with no digits behind it still makes its zero negative,
    // where strtod would report no conversion and give +0.
    if (end == text && text[0] == '-') return -0.0;
    return value;
}

float number_text_float(const char* text) { return nearest_float(number_text_value(text)); }
