// What the checker says of a watched scene description: for the bottom
// line, the error where the compile stops, or the first warning and how
// many more there are; and every finding, one line each, for standard
// error when the display is not the terminal.
#pragma once

#include <string>

#include "checker/check_scene.h"

struct WatchFindings {
    // For the bottom line: "FILE:LINE:COLUMN: error: ...", or the first
    // warning, "[1 of N] FILE:LINE:COLUMN: warning: ..." when there are
    // more; empty when nothing is found.
    std::string line;
    bool error = false;
    std::string all;   // every finding's first line, each with its line end
};

WatchFindings watch_findings(const char* path, const SceneCheck& check);
