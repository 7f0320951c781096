/*
 * Fatal ends are thrown as a CompileEnded, so the compile unwinds before end_on_console, if the
 * catcher calls it, prints and exits.
 */
#include "compiler/console.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/descriptor_io.h"

namespace {

constexpr const char* ABNORMAL_TERMINATION = "ABNORMAL TERMINATION\r\n";

}  // namespace

void end_on_console(const CompileEnded& end) {
    std::fwrite(end.message.text, 1, end.message.size, stdout);
    std::fflush(nullptr);
    // O_NOCTTY: writing the line must not make a terminal ours.
    int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    int fd = tty >= 0 ? tty : STDERR_FILENO;
    write_all(fd, end.console_line, std::strlen(end.console_line));
    // _exit does not flush stdio buffers, hence the flush above.
    _exit(end.status);
}

void abnormal_end() { throw CompileEnded{MOSSEL_STATUS_ABNORMAL_END, ABNORMAL_TERMINATION, {}}; }

void abnormal_end_expecting(int expected, int got) {
    EndMessage message;
    int size = std::snprintf(message.text, sizeof message.text, "Expected %c, got %c\n", expected, got);
    // The line is 18 bytes, within the 24 of the text; its size comes from snprintf because a NUL
    // character would cut strlen short.
    message.size = static_cast<size_t>(size);
    throw CompileEnded{MOSSEL_STATUS_ABNORMAL_END, ABNORMAL_TERMINATION, message};
}

void stack_overflow_end() { throw CompileEnded{MOSSEL_STATUS_STACK_OVERFLOW, "Stack Overflow!\r\n", {}}; }
