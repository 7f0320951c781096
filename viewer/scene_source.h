// What a watched file gives the viewer: a compiled scene file as it is, or a
// scene description compiled in memory into the very bytes mossel writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SceneSource {
    int open_code = 0;              // the DOS code when the file cannot be opened
    bool described = false;         // the file is a scene description
    std::vector<uint8_t> compiled;  // the compiled file (its first bytes, as many as the viewer reads)
    std::vector<uint8_t> description;  // a scene description's own bytes, for the checker
    std::string message;            // why there is nothing to draw; empty when there is
};

// Reads the file and, when it is a scene description, compiles it.
SceneSource load_scene_source(const char* path);
