#include "compiler/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

static void write_all(int fd, const char* text, size_t size) {
    while (size > 0) {
        ssize_t done = write(fd, text, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text += done;
        size -= static_cast<size_t>(done);
    }
}

constinit thread_local bool ends_throw = false;

void end_on_console(const char* line, int status, const EndMessage& message) {
    if (ends_throw) throw CompileEnded{status, message};
    std::fwrite(message.text, 1, message.size, stdout);
    std::fflush(nullptr);
    // O_NOCTTY: writing the line must not make a terminal ours.
    int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    int fd = tty >= 0 ? tty : STDERR_FILENO;
    write_all(fd, line, std::strlen(line));
    _exit(status);
}

void abnormal_end() { end_on_console("ABNORMAL TERMINATION\r\n", ABNORMAL_END_STATUS); }

void abnormal_end_expecting(int expected, int got) {
    EndMessage message;
    int size = std::snprintf(message.text, sizeof message.text, "Expected %c, got %c\n", expected, got);
    message.size = static_cast<size_t>(size);
    end_on_console("ABNORMAL TERMINATION\r\n", ABNORMAL_END_STATUS, message);
}

void stack_overflow_end() { end_on_console("Stack Overflow!\r\n", STACK_OVERFLOW_STATUS); }
