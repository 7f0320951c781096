// moscheck FILE...: what mossel would do with each scene description, one
// line a finding, "FILE:LINE:COLUMN: error: ..." or "... warning: ...".
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "checker/check_scene.h"
#include "compiler/compile_stack.h"
#include "compiler/driver.h"
#include "compiler/input.h"

namespace {

constexpr int STATUS_CLEAN = 0;
constexpr int STATUS_ERRORS = 1;
constexpr int STATUS_UNREADABLE = 2;

const char USAGE[] =
    "Usage: moscheck FILE...\n"
    "Checks scene descriptions as mossel reads them and prints one line a finding:\n"
    "FILE:LINE:COLUMN: error: ... where mossel would fail, ... warning: ... where it\n"
    "would do something other than what the text seems to ask.\n"
    "Exit status: 0 no errors; 1 errors; 2 a file could not be read.\n";

// The errno of what failed; EFBIG is an input past mossel's limit.
int unreadable(const char* name, int error) {
    std::fprintf(stderr, "moscheck: %s: %s\n", name, error == EFBIG ? INPUT_TOO_LONG_TEXT : std::strerror(error));
    return STATUS_UNREADABLE;
}

// Reads the file as mossel does and prints what the check finds.
int check_file(const char* name) {
    FILE* file = std::fopen(name, "rb");
    if (!file) return unreadable(name, errno);
    InputStream in;
    int error = load_input(in, file);
    std::fclose(file);
    if (error != 0) return unreadable(name, error);

    SceneCheck result{};
    auto check = [&] { result = check_scene(in.bytes.data(), in.bytes.size()); };
    if (int shortage = run_on_compile_stack(check); shortage != 0) return unreadable(name, shortage);
    if (result.status == MOSSEL_STATUS_OUT_OF_MEMORY) return unreadable(name, ENOMEM);
    bool errors = false;
    for (const Diagnostic& d : result.diagnostics) {
        std::printf("%s\n", diagnostic_line(name, result.lines, d).c_str());
        errors = errors || severity_of(d) == Severity::error;
    }
    return errors ? STATUS_ERRORS : STATUS_CLEAN;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(USAGE, stderr);
        return STATUS_UNREADABLE;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return STATUS_CLEAN;
    }
    int status = STATUS_CLEAN;
    for (int i = 1; i < argc; ++i) {
        int file_status = check_file(argv[i]);
        if (file_status > status) status = file_status;
        std::fflush(stdout);
    }
    return status;
}
