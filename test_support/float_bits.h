// A float's 32 bits and back, for tests that state values by their bit
// patterns.
#pragma once

#include <cstdint>

#include "platform/bits_as.h"

inline uint32_t bits_of(float f) { return bits_as<uint32_t>(f); }

inline float from_bits(uint32_t u) { return bits_as<float>(u); }
