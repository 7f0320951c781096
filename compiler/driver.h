// The entry of mossel: command line, the two files, the compile, the status.
#pragma once

#include <cstddef>

inline constexpr int STATUS_COMPILED = 0;
inline constexpr int STATUS_USAGE = 1;
inline constexpr int STATUS_INPUT = 2;
inline constexpr int STATUS_OUTPUT = 3;
inline constexpr int STATUS_WRITE_FAILED = 4;
inline constexpr int STATUS_OUT_OF_MEMORY = 5;
inline constexpr int STATUS_INPUT_TOO_LONG = 6;

// A pipe or a device may never end (/dev/zero, /dev/urandom): at most this
// much of it is read. A regular file is read whole, whatever its size.
inline constexpr size_t MAX_STREAMED_INPUT = 64ul << 20;

// Stack of the compiling thread: compile_object recurses once per nesting
// level, and MAX_NESTING_DEPTH levels must fit with room to spare. A level
// takes about 100 bytes optimised and about 360 with the sanitizers, so the
// deepest nesting needs 1-4 MB; 64 MB leaves a wide margin for the leaf
// calls (number conversion, printf) and for other compilers' frames.
inline constexpr unsigned long COMPILE_STACK_SIZE = 64ul << 20;

int run_mossel(int argc, char** argv);
