// What a watched file gives the viewer: a compiled scene file as it is, or a
// scene description checked, and compiled by that check into the very bytes
// mossel writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checker/check_scene.h"

struct SceneSource {
    int open_code = 0;              // the DOS code when the file cannot be opened
    bool described = false;         // the file is a scene description
    std::vector<uint8_t> compiled;  // the compiled file (its first bytes, as many as the viewer reads)
    SceneCheck check{};             // a scene description's findings, as many as moscheck tells
    std::string message;            // why there is nothing to draw; empty when there is
};

// Reads the file and, when it is a scene description, checks it, which
// compiles it once.
SceneSource load_scene_source(const char* path);
