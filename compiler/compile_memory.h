// The whole compile of a scene description held in memory, on the calling
// thread, for callers that must stay alive whatever the description holds
// (the fuzzing targets and the tests). mossel itself goes through the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Compiles `size` bytes of scene description into *out. Gives the status
// mossel would end with: STATUS_COMPILED, STACK_OVERFLOW_STATUS,
// ABNORMAL_END_STATUS (then *out holds what was written up to the end) or
// STATUS_OUT_OF_MEMORY. The caller's stack must hold MAX_NESTING_DEPTH
// levels of compile_object when the description may nest that deep.
int compile_in_memory(const void* text, size_t size, std::vector<uint8_t>* out);
