// Small helpers shared by the compiler's tests.
#pragma once

#include <string>

#include "compiler/input.h"
#include "test_support/float_bits.h"

inline InputStream input_of(const std::string& text) { return stream_from_text(text.data(), text.size()); }

// What the reader has not consumed yet.
inline std::string rest_of(const InputStream& in) {
    return std::string(in.bytes.begin() + static_cast<long>(in.position), in.bytes.end());
}
