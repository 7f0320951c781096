// The entry of mossel: command line, the two files, the compile, the status.
#pragma once

#include <cstddef>
#include <cstdio>

inline constexpr int MOSSEL_STATUS_COMPILED = 0;
inline constexpr int MOSSEL_STATUS_USAGE = 1;
inline constexpr int MOSSEL_STATUS_INPUT = 2;
inline constexpr int MOSSEL_STATUS_OUTPUT = 3;
inline constexpr int MOSSEL_STATUS_WRITE_FAILED = 4;
inline constexpr int MOSSEL_STATUS_OUT_OF_MEMORY = 5;
inline constexpr int MOSSEL_STATUS_INPUT_TOO_LONG = 6;

// A pipe or a device may never end (/dev/zero, /dev/urandom): at most this
// much of it is read. A regular file is read whole, whatever its size.
inline constexpr size_t MAX_STREAMED_INPUT = 64ul << 20;

// What the programs say of an input past that limit, after naming it.
inline constexpr const char* INPUT_TOO_LONG_TEXT = "goes on past 64 MiB, the most read from a pipe or a device";
static_assert(MAX_STREAMED_INPUT == 64ul << 20, "INPUT_TOO_LONG_TEXT names the limit");

struct InputStream;

// Reads the whole description from `input`: a regular file as it is, a
// pipe or a device up to MAX_STREAMED_INPUT. Gives 0, or the errno of what
// failed (EFBIG past the limit, ENOMEM when memory ran out).
int load_input(InputStream& in, FILE* input);

int run_mossel(int argc, char** argv);
