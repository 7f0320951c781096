// The object compiler: one object of the scene description, with everything
// nested in it, becomes scene program bytes in postfix order.
#pragma once

#include "compiler/input.h"
#include "compiler/output.h"

// How deep objects may nest. Far beyond any scene a person writes, and far
// below what the compiling thread's stack takes (compile_stack.h).
inline constexpr int MAX_NESTING_DEPTH = 10000;

// The colour word of "Material": the value truncated to a signed 16-bit
// integer (saturating to -32768), low byte kept.
uint16_t material_colour(float value);

// Compiles the next object from the current position. Gives true when an
// object was compiled, false when the input ended before an object key (then
// nothing was written). `depth` is this call's nesting level, 1 at the top;
// past MAX_NESTING_DEPTH the compiler ends with "Stack Overflow!".
bool compile_object(InputStream& in, OutputStream& out, int depth = 1);
