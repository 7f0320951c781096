// The scene checker: what the compiler does with a scene description, said
// with the place in the text where it happens. The description is compiled
// with the compiler's own passes and reader, which note what they read;
// the notes become one diagnostic each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checker/text_position.h"

enum class Severity : uint8_t { warning, error };

struct Diagnostic {
    size_t at;  // byte offset in the description (its size: the end of it)
    Severity severity;
    std::string message;
};

struct SceneCheck {
    // What mossel ends with when it compiles the description: MOSSEL_STATUS_COMPILED,
    // MOSSEL_STATUS_ABNORMAL_END or MOSSEL_STATUS_STACK_OVERFLOW (each with one error), or
    // MOSSEL_STATUS_OUT_OF_MEMORY (then there is nothing to tell).
    int status;
    std::vector<Diagnostic> diagnostics;  // in the order of their offsets
    LineIndex lines;                      // of the description, for the diagnostics' places
};

// Checks `size` bytes of scene description. Deep nesting recurses as deep
// as the compiler does: call it on the compiler's stack (compile_stack.h)
// when the description may nest deeper than a few thousand levels.
SceneCheck check_scene(const void* text, size_t size);

// "FILE:LINE:COLUMN: error: message" (or "warning:"), without a line end.
std::string diagnostic_line(const char* file, const LineIndex& lines, const Diagnostic& d);
