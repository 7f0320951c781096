/*
 * Compares device and inode from stat, which follows links; for "-" as standard output, fstat asks
 * the open descriptor instead.
 */
#include "platform/same_file.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool output_is_input(const char* output, const char* input, DashName dash) {
    struct stat in, out;
    // Only regular files can match.
    if (stat(input, &in) != 0 || !S_ISREG(in.st_mode)) return false;
    bool standard_output = dash == DashName::STANDARD_OUTPUT && std::strcmp(output, "-") == 0;
    if ((standard_output ? fstat(STDOUT_FILENO, &out) : stat(output, &out)) != 0) return false;
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}
