#include "compiler/driver.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>

#include "compiler/compile_stack.h"
#include "compiler/console.h"
#include "compiler/input.h"
#include "compiler/output.h"
#include "compiler/compile_scene.h"
#include "platform/descriptor_io.h"

// Gives 0, or the errno of what ran out: memory, or the resources for the
// compiling thread itself. A fatal end in the description ends the process
// here, once the compile has unwound.
static int compile_on_big_stack(InputStream& in, OutputStream& out) {
    std::optional<CompileEnded> end;
    auto compile = [&] {
        try {
            compile_scene(in, out);
        } catch (const CompileEnded& e) {
            end = e;
        }
    };
    int error = run_on_compile_stack(compile);
    if (end) end_on_console(*end);
    return error;
}

static int report(int error, int status) {
    std::printf("Error: %s", std::strerror(error));
    return status;
}

// Two names for one regular file (or one name twice): writing the compiled
// file would empty the description before it is read. A device named twice
// (/dev/null) loses nothing.
static bool names_the_input(FILE* input, const char* output_name) {
    struct stat in_st, out_st;
    return fstat(fileno(input), &in_st) == 0 && S_ISREG(in_st.st_mode) && stat(output_name, &out_st) == 0 &&
           in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino;
}

int load_input(InputStream& in, FILE* input) {
    struct stat st;
    bool regular = fstat(fileno(input), &st) == 0 && S_ISREG(st.st_mode);
    // Nothing has been read through the stream yet: its descriptor is at
    // the start.
    return read_limited(fileno(input), regular ? SIZE_MAX : MAX_STREAMED_INPUT, &in.bytes);
}

int run_mossel(int argc, char** argv) {
    if (argc != 3) {
        std::puts("Usage: MOSSEL <input FN> <output FN>");
        return MOSSEL_STATUS_USAGE;
    }
    FILE* input = std::fopen(argv[1], "rb");
    if (!input) return report(errno, MOSSEL_STATUS_INPUT);
    if (names_the_input(input, argv[2])) {
        std::printf("Error: the compiled scene file would overwrite the scene description");
        return MOSSEL_STATUS_OUTPUT;
    }
    OutputStream out;
    out.file = std::fopen(argv[2], "wb");
    if (!out.file) return report(errno, MOSSEL_STATUS_OUTPUT);

    InputStream in;
    int status = MOSSEL_STATUS_COMPILED;
    int error = load_input(in, input);
    std::fclose(input);
    if (error == EFBIG) {
        std::printf("Error: the scene description %s", INPUT_TOO_LONG_TEXT);
        status = MOSSEL_STATUS_INPUT_TOO_LONG;
    } else if (error != 0) {
        status = report(error, error == ENOMEM ? MOSSEL_STATUS_OUT_OF_MEMORY : MOSSEL_STATUS_INPUT);
    } else if (int shortage = compile_on_big_stack(in, out); shortage != 0) {
        status = report(shortage, MOSSEL_STATUS_OUT_OF_MEMORY);
    }
    int write_error = output_close(out);
    if (status == MOSSEL_STATUS_COMPILED && write_error != 0) status = report(write_error, MOSSEL_STATUS_WRITE_FAILED);
    return status;
}
