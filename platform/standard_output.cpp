#include "platform/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int standard_output_status(const char* program, int status, int failure_status) {
    // A write that failed before the flush leaves the stream's error set and
    // its reason in errno, when nothing since has set errno anew: call this
    // just after the writes.
    bool flushed = std::fflush(stdout) == 0;
    int error = errno;
    if (flushed && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program,
                 error != 0 ? std::strerror(error) : "a write failed");
    return failure_status;
}
