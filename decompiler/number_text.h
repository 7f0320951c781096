// Numbers as a scene description writes them for the compiler to read back:
// the compiler's reader knows an optional minus sign, digits and points
// only (no exponent, no plus sign), converts the text to a double and that
// to the nearest float. These give, for a float, the shortest such text
// that comes back as the very same bits.
#pragma once

#include <string>

#include "format/scene_format.h"

// The shortest text whose reading gives exactly `value`'s bits: "0.1",
// "-0", "0.000...0001" for the smallest subnormal, and for an infinity the
// shortest run of digits that overflows to it ("4" and 38 zeros). Among
// texts of one length, the one nearest the value. Empty for a NaN, which
// no text reads as.
std::string number_text(float value);

// "(1, -0.5, 0)": a value of three numbers, each as number_text writes it.
std::string vector_text(Vec3 v);
