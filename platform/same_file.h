// Whether an output named on a command line is the very file that the
// program reads: writing the one would replace the other before, or while,
// it is read.
#pragma once

// What the output name "-" is: standard output, for the programs that write
// through write_output_file, or a file of that name, for mossel, whose
// arguments are all file names.
enum class DashName { STANDARD_OUTPUT, FILE_NAME };

// Whether `output` leads to the regular file `input`: one file (the same
// device and inode) by whatever name reaches it, itself, another hard link,
// a symbolic link, /proc/self/fd/N, or "-" where the shell sent standard
// output there. A device named for both (/dev/null) loses nothing and is
// not. False when either cannot be looked at: the open that follows tells
// why.
bool output_is_input(const char* output, const char* input, DashName dash);
