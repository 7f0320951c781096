// Digests of the x87's results on the first EXTENDED_DIGEST_CASES cases of
// each operation's stream (tests/extended_cases.h), taken on x86-64, in
// the order of ExtendedOp. The x86-64 test prints a new table when the
// streams change.
#pragma once

#include <cstdint>

inline constexpr uint64_t EXTENDED_DIGEST_CASES = 1u << 20;

inline constexpr uint64_t EXTENDED_DIGESTS[] = {
    0x7b8baf0ab3cc5dc8ull,  // add
    0xcce46f977e115710ull,  // subtract
    0xdf641f510efa284dull,  // multiply
    0xd266035e38a77d8full,  // divide
    0x9aa902c661be8e4dull,  // square_root
    0x6ec139ab0c6074d9ull,  // remainder_one
    0x391863f5c93a5a0bull,  // to_float
    0x3734e74d09effec4ull,  // to_double
    0x2106ddc830af9795ull,  // from_float
    0x97ba8f5c071fe805ull,  // from_double
    0xe7c45d7b6a2ef02dull,  // from_int
    0xa24018f6ac281220ull,  // less
    0x0b0c9649652184f0ull,  // less_equal
    0x258cc8c31a6a607eull,  // equal
};
