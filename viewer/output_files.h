// What the output files named on mosview's command line must not be: two
// names for one file, the scene file itself, or a terminal.
#pragma once

#include <string>

// One output as the command line gives it: "--png" and its file.
struct OutputFile {
    const char* option;
    const char* path;  // null when the option is not given
};

// Why the outputs cannot be written as given, and the status for it.
struct OutputProblem {
    int status = 0;       // 0 when they can
    std::string message;  // the line after "mosview: ", names as given
    bool with_usage = false;  // a mistake of the command line: the usage lines follow
};

// Looks at `count` outputs of the scene file at `scene_path`, before
// anything is drawn: two that name one file (a usage error), one that is
// standard output on a terminal, where a picture's bytes have no place
// (status 1, said in one line), one that is the scene file itself (a write
// fault: writing would replace the scene).
OutputProblem output_problem(const OutputFile* outputs, int count, const char* scene_path);
