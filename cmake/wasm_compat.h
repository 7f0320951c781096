// Forced into every C++ file of the WebAssembly build: emscripten 3.1.6
// ships the standard library of LLVM 13, which lacks std::bit_cast (its
// compiler has the builtin that later libraries use for it) and the
// shortest round-trip std::to_chars of a float.
#pragma once
#ifdef __cplusplus
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

#ifndef __cpp_lib_bit_cast
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bit_cast between types of one size");
    return __builtin_bit_cast(To, from);
}
#endif

// As the standard has it: the fewest significant digits that read back as
// the same float (of those, the nearest to it), written fixed or in
// scientific notation, whichever is shorter, fixed on a tie.
inline to_chars_result to_chars(char* first, char* last, float value) {
    char text[64];
    size_t length = 0;
    if (std::isnan(value) || std::isinf(value)) {
        length = static_cast<size_t>(std::snprintf(text, sizeof text, "%s%s", std::signbit(value) ? "-" : "",
                                                   std::isnan(value) ? "nan" : "inf"));
    } else if (value == 0.0f) {
        length = static_cast<size_t>(std::snprintf(text, sizeof text, "%s", std::signbit(value) ? "-0" : "0"));
    } else {
        // "%.*e" rounds correctly, so the first precision that reads back
        // gives the nearest of the shortest.
        char scientific[32];
        for (int precision = 0; precision < 9; ++precision) {
            std::snprintf(scientific, sizeof scientific, "%.*e", precision, static_cast<double>(value));
            if (std::strtof(scientific, nullptr) == value) break;
        }
        char* e = std::strchr(scientific, 'e');
        const int exponent = std::atoi(e + 1);
        char digits[16];
        size_t count = 0;
        for (const char* p = scientific; p < e; ++p)
            if (*p >= '0' && *p <= '9') digits[count++] = *p;
        const char* sign = value < 0 ? "-" : "";
        char fixed[64];
        size_t f = static_cast<size_t>(std::snprintf(fixed, sizeof fixed, "%s", sign));
        if (exponent < 0) {
            fixed[f++] = '0';
            fixed[f++] = '.';
            for (int i = -1; i > exponent; --i) fixed[f++] = '0';
            for (size_t i = 0; i < count; ++i) fixed[f++] = digits[i];
        } else if (exponent + 1 >= static_cast<int>(count)) {
            // No fraction: the value is an integer, written out in full.
            f = static_cast<size_t>(std::snprintf(fixed, sizeof fixed, "%.0f", static_cast<double>(value)));
        } else {
            for (size_t i = 0; i < count; ++i) {
                if (static_cast<int>(i) == exponent + 1) fixed[f++] = '.';
                fixed[f++] = digits[i];
            }
        }
        fixed[f] = '\0';
        const size_t s = std::strlen(scientific);
        if (f <= s) {
            std::memcpy(text, fixed, f + 1);
            length = f;
        } else {
            std::memcpy(text, scientific, s + 1);
            length = s;
        }
    }
    if (static_cast<size_t>(last - first) < length) return {last, errc::value_too_large};
    std::memcpy(first, text, length);
    return {first + length, errc{}};
}

}  // namespace std
#endif
#endif
