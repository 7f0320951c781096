// A float's 32 bits and back, for tests that state values by their bit
// patterns.
#pragma once

#include <bit>
#include <cstdint>

inline uint32_t bits_of(float f) { return std::bit_cast<uint32_t>(f); }

inline float from_bits(uint32_t u) { return std::bit_cast<float>(u); }
