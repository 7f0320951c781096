#include "viewer/output_files.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_io.h"
#include "platform/same_file.h"
#include "viewer/startup.h"

namespace {

bool is_standard_output(const char* path) { return std::strcmp(path, "-") == 0; }

// What an output names: standard output's file for "-", else the file the
// name leads to (through /proc/self/fd as through any link).
bool identity_of(const char* path, struct stat* st) {
    return is_standard_output(path) ? fstat(STDOUT_FILENO, st) == 0 : stat(path, st) == 0;
}

// A device (/dev/null) may take two outputs and lose nothing; a file or a
// pipe would hold the one after the other, or the last alone.
bool one_file(const char* a, const char* b) {
    struct stat sa, sb;
    bool known = identity_of(a, &sa) && identity_of(b, &sb);
    if (known && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return !S_ISCHR(sa.st_mode);
    return std::strcmp(a, b) == 0;
}

bool goes_to_terminal(const char* path) {
    if (is_standard_output(path)) return isatty(STDOUT_FILENO);
    int own = own_descriptor_of(path);
    if (own < 0) return false;
    bool terminal = isatty(own);
    close(own);
    return terminal;
}

std::string named(const OutputFile& output) { return std::string(output.option) + " " + output.path; }

}  // namespace

OutputProblem output_problem(const OutputFile* outputs, int count, const char* scene_path) {
    for (int i = 0; i < count; ++i) {
        if (!outputs[i].path) continue;
        for (int j = i + 1; j < count; ++j)
            if (outputs[j].path && one_file(outputs[i].path, outputs[j].path))
                return {MOSVIEW_STATUS_USAGE, named(outputs[i]) + " and " + named(outputs[j]) + " name one file", true};
    }
    for (int i = 0; i < count; ++i)
        if (outputs[i].path && goes_to_terminal(outputs[i].path))
            return {MOSVIEW_STATUS_USAGE,
                    named(outputs[i]) + ": not written to a terminal; send it to a file or a pipe instead"};
    for (int i = 0; i < count; ++i)
        if (outputs[i].path && output_is_input(outputs[i].path, scene_path, DashName::STANDARD_OUTPUT))
            return {MOSVIEW_STATUS_WRITE_FAULT, named(outputs[i]) + " would overwrite the scene file"};
    return {};
}
