// The whole compile of a scene description held in memory, on the calling
// thread, for callers that must stay alive whatever the description holds
// (the fuzzing targets and the tests). mossel itself goes through the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/input.h"

// How a compile in memory ended, beyond its status.
struct CompileReport {
    // When it ended early: the offset of the character it stopped at, the
    // one found where a brace or a list separator was needed (the size for
    // the end of the input), or the brace that opens a block nested past
    // the limit.
    size_t stopped_at = 0;
    // What mossel writes on standard output before its console line: the
    // "Expected c, got g" line of a missing brace, or nothing.
    std::string message;
    // The line it writes straight to the console, with its CR LF.
    std::string console_line;
};

// Compiles `size` bytes of scene description into *out. Gives the status
// mossel would end with: MOSSEL_STATUS_COMPILED, MOSSEL_STATUS_STACK_OVERFLOW,
// MOSSEL_STATUS_ABNORMAL_END (then *out holds what was written up to the end) or
// MOSSEL_STATUS_OUT_OF_MEMORY. The caller's stack must hold MAX_NESTING_DEPTH
// levels of compile_object when the description may nest that deep.
// Nothing is written on standard output or on the console.
//
// With a `trace`, the compile notes on it what it reads (compiler/trace.h);
// with a `report`, it tells there how it ended.
int compile_in_memory(const void* text, size_t size, std::vector<uint8_t>* out, ReadTrace* trace = nullptr,
                      CompileReport* report = nullptr);
