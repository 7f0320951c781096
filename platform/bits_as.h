// The bits of a value read as another type of the same size, as std::bit_cast
// gives them. The WebAssembly build's standard library (emscripten 3.1.6
// ships LLVM 13's) lacks std::bit_cast; its compiler has the builtin that
// later libraries define it with.
#pragma once

#include <bit>
#include <type_traits>

template <class To, class From>
constexpr To bits_as(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "the bits of one type read as another of the same size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}
