// Number conversions of the compiler, each defined for every input
// (infinities and NaNs included) without relying on out-of-range casts.
#pragma once

#include <cstdint>

// The 32-bit float nearest to d, ties to even; magnitudes past the float
// range become infinities of the same sign.
float nearest_float(double d);

// The bit pattern of the quiet NaN that 0/0 gives on the x87 and on SSE;
// every NaN the camera arithmetic stores is written as this one.
inline constexpr uint32_t DEFAULT_NAN_BITS = 0xFFC00000u;

// nearest_float, with every NaN made DEFAULT_NAN_BITS.
float stored_float(double d);

// Truncation toward zero; a value whose truncation is outside the target's
// range (an infinity or a NaN included) gives the target's lowest value.
int32_t truncate_to_int32(float f);
int16_t truncate_to_int16(float f);

// The text of a number (an optional minus sign, then digits and points),
// converted by its longest prefix that forms a decimal number. Text without
// such a prefix gives zero, negative when it starts with a minus sign.
double number_text_value(const char* text);

// The float a number's text is read as: that value, to the nearest float.
float number_text_float(const char* text);
