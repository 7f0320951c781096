// Small helpers shared by the compiler's tests.
#pragma once

#include <string>
#include <unistd.h>

#include "compiler/console.h"
#include "compiler/input.h"
#include "test_support/float_bits.h"

inline InputStream input_of(const std::string& text) { return stream_from_text(text.data(), text.size()); }

// What the reader has not consumed yet.
inline std::string rest_of(const InputStream& in) {
    return std::string(in.bytes.begin() + static_cast<long>(in.position), in.bytes.end());
}

// What mossel's driver does with a fatal end that unwinds out of `call`:
// writes its lines and ends the process.
template <typename Call>
void end_as_mossel_does(Call call) {
    try {
        call();
    } catch (const CompileEnded& end) {
        end_on_console(end);
    }
}

// Inside a death test: no controlling terminal, so the console line lands on
// standard error, and standard output joins it, so one pattern sees both.
inline void console_to_stderr() {
    setsid();
    dup2(STDERR_FILENO, STDOUT_FILENO);
}
