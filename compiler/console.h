// The compiler's way out on a fatal error in the scene description.
#pragma once

#include <cstddef>

// What an end writes on standard output before its console line: the
// "Expected c, got g" line of a missing brace, or nothing. Bytes with a
// size, since the character found may be a NUL.
struct EndMessage {
    char text[24] = {};
    size_t size = 0;
};

inline constexpr int MOSSEL_STATUS_ABNORMAL_END = 255;
inline constexpr int MOSSEL_STATUS_STACK_OVERFLOW = 1;

// A fatal end of the compile. The ends below throw it, and it unwinds the
// compile to where it was started: mossel's driver, which then ends the
// process with end_on_console, or the in-memory compile, which gives its
// status and leaves the process running.
struct CompileEnded {
    int status;
    const char* console_line;  // "ABNORMAL TERMINATION" or "Stack Overflow!", and CR LF
    EndMessage message;
};

// Writes the end's message on standard output, flushes it and every open
// output stream (so the compiled scene file keeps what had been written to
// it), writes its console line to the controlling terminal (standard error
// when there is none) and ends the process at once with its status,
// without closing or completing anything.
[[noreturn]] void end_on_console(const CompileEnded& end);

// "ABNORMAL TERMINATION", status 255.
[[noreturn]] void abnormal_end();

// "Expected c, got g" on standard output, as printf's %c writes the two
// (the end of the input, -1, as the byte 0xFF), then the abnormal end.
[[noreturn]] void abnormal_end_expecting(int expected, int got);

// "Stack Overflow!", status 1.
[[noreturn]] void stack_overflow_end();
