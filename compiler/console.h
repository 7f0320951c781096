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

// Writes `message` on standard output, flushes it and every open output
// stream (so the compiled scene file keeps what had been written to it),
// writes `line` to the controlling terminal (standard error when there is
// none) and ends the process at once with `status`, without closing or
// completing anything.
[[noreturn]] void end_on_console(const char* line, int status, const EndMessage& message = {});

// For compiling in-process (compile_in_memory): while set on a thread, an
// end on that thread throws CompileEnded instead, writing nothing and
// leaving the process running. Never set by mossel itself.
struct CompileEnded {
    int status;
    EndMessage message;
};
extern constinit thread_local bool ends_throw;

inline constexpr int ABNORMAL_END_STATUS = 255;
inline constexpr int STACK_OVERFLOW_STATUS = 1;

// "ABNORMAL TERMINATION", status 255.
[[noreturn]] void abnormal_end();

// "Expected c, got g" on standard output, as printf's %c writes the two
// (the end of the input, -1, as the byte 0xFF), then the abnormal end.
[[noreturn]] void abnormal_end_expecting(int expected, int got);

// "Stack Overflow!", status 1.
[[noreturn]] void stack_overflow_end();
