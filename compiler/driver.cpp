#include "compiler/driver.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "compiler/compile_stack.h"
#include "compiler/console.h"
#include "compiler/input.h"
#include "compiler/output.h"
#include "compiler/compile_scene.h"
#include "platform/descriptor_io.h"
#include "platform/same_file.h"

static int report(int error, int status) {
    std::printf("Error: %s", std::strerror(error));
    return status;
}

int load_input(InputStream& in, FILE* input) {
    struct stat st;
    bool regular = fstat(fileno(input), &st) == 0 && S_ISREG(st.st_mode);
    // Nothing has been read through the stream yet: its descriptor is at
    // the start.
    return read_limited(fileno(input), regular ? SIZE_MAX : MAX_STREAMED_INPUT, &in.bytes);
}

// The compiled file as mossel writes it: created or emptied, or, when the
// name leads to one of mossel's own descriptors (/dev/stdout), that
// descriptor as the shell opened it, so that ">>" appends. Null with errno
// set when it cannot be opened.
static FILE* open_output(const char* path) {
    int own = own_descriptor_of(path);
    if (own < 0) return std::fopen(path, "wb");
    FILE* file = fdopen(own, "wb");
    if (!file) {
        int error = errno;
        close(own);
        errno = error;
    }
    return file;
}

int run_mossel(int argc, char** argv) {
#ifdef __GLIBC__
    // One thread compiles while the other waits: it takes its memory from
    // the process's own heap rather than reserving 64 MiB of address space
    // for a heap of its own, which a limited address space (ulimit -v)
    // cannot give, and then asking the system for every allocation.
    mallopt(M_ARENA_MAX, 1);
#endif
    if (argc != 3) {
        std::puts("Usage: MOSSEL <input FN> <output FN>");
        return MOSSEL_STATUS_USAGE;
    }
    FILE* input = std::fopen(argv[1], "rb");
    if (!input) return report(errno, MOSSEL_STATUS_INPUT);
    // Writing the compiled file would empty the description before it is read.
    if (output_is_input(argv[2], argv[1], DashName::FILE_NAME)) {
        std::printf("Error: the compiled scene file would overwrite the scene description");
        return MOSSEL_STATUS_OUTPUT;
    }
    // The whole description is read before the output is opened: one that
    // cannot be read leaves an existing compiled file as it was. It stays
    // open, as the design has it, until the end.
    InputStream in;
    int error = load_input(in, input);
    if (error == EFBIG) {
        std::printf("Error: the scene description %s", INPUT_TOO_LONG_TEXT);
        return MOSSEL_STATUS_INPUT_TOO_LONG;
    }
    if (error != 0) return report(error, error == ENOMEM ? MOSSEL_STATUS_OUT_OF_MEMORY : MOSSEL_STATUS_INPUT);

    // The output is opened on the compiling thread, so that a thread that
    // cannot be had touches no file either. A fatal end in the description
    // ends the process once the compile has unwound.
    OutputStream out;
    int status = MOSSEL_STATUS_COMPILED;
    std::optional<CompileEnded> end;
    auto compile = [&] {
        out.file = open_output(argv[2]);
        if (!out.file) {
            status = report(errno, MOSSEL_STATUS_OUTPUT);
            return;
        }
        try {
            compile_scene(in, out);
        } catch (const CompileEnded& e) {
            end = e;
        }
    };
    int shortage = run_on_compile_stack(compile);
    if (end) end_on_console(*end);
    if (shortage != 0) status = report(shortage, MOSSEL_STATUS_OUT_OF_MEMORY);
    if (out.file) {
        int write_error = output_close(out);
        if (status == MOSSEL_STATUS_COMPILED && write_error != 0)
            status = report(write_error, MOSSEL_STATUS_WRITE_FAILED);
    }
    std::fclose(input);
    return status;
}
