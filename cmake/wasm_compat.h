// Forced into every C++ file of the WebAssembly build: emscripten 3.1.6
// ships the standard library of LLVM 13, which lacks std::bit_cast; its
// compiler has the builtin that later libraries define it with. (The float
// formatting, which that library also lacks, has its own fallback in
// format/disassemble.cpp.)
#pragma once
#ifdef __cplusplus
#include <bit>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000 && !defined(__cpp_lib_bit_cast)
namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bit_cast between types of one size");
    return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
#endif
