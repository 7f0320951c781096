// Small helpers shared by the compiler's tests.
#pragma once

#include <string>

#include "compiler/input.h"
#include "test_support/float_bits.h"

inline InputStream input_of(const std::string& text) { return stream_from_text(text.data(), text.size()); }

// A description `levels` unions deep, each of a sphere and the next, with a
// cube in the innermost.
inline std::string nested_unions(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "\"Union\" { \"Sphere\" 1 0\n";
    text += "\"Cube\" 1 0";
    for (int i = 0; i < levels; ++i) text += "}";
    return text;
}

// What the reader has not consumed yet.
inline std::string rest_of(const InputStream& in) {
    return std::string(in.bytes.begin() + static_cast<long>(in.position), in.bytes.end());
}
