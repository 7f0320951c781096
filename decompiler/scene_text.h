// A scene description written out as the guide writes scenes: the
// settings a line each, then the object, blocks indented two blanks a
// level, a block whose object holds no "Union" or "Intersection" on one
// line when it fits.
#pragma once

#include <string>

#include "decompiler/camera_aim.h"
#include "decompiler/program_tree.h"

struct SceneSettings {
    Vec3 position{0, 0, 0};
    CameraAim aim;
    uint8_t background = 0;
    bool blink = false;
};

std::string scene_text(const SceneSettings& settings, const ProgramTree& tree);
